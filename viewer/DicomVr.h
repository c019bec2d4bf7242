#pragma once

#include <algorithm>
#include <iterator>
#include <string_view>

// Value representations as an explicit-VR element header writes them: the
// two characters, and whether a four-byte length follows two reserved bytes.
// Shared by the readers that walk headers without a DICOM library.
namespace dicomvr {

inline constexpr std::string_view Known[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL",
                                             "IS", "LO", "LT", "OB", "OD", "OF", "OL", "OV", "OW",
                                             "PN", "SH", "SL", "SQ", "SS", "ST", "SV", "TM", "UC",
                                             "UI", "UL", "UN", "UR", "US", "UT", "UV"};

inline constexpr std::string_view LongLength[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ",
                                                  "SV", "UC", "UN", "UR", "UT", "UV"};

// vr: the header's two characters.
inline bool isKnown(const char* vr) {
    return std::find(std::begin(Known), std::end(Known), std::string_view(vr, 2)) !=
           std::end(Known);
}

inline bool hasLongLength(const char* vr) {
    return std::find(std::begin(LongLength), std::end(LongLength), std::string_view(vr, 2)) !=
           std::end(LongLength);
}

} // namespace dicomvr
