// Further loads taken by the image page in place, without a fresh navigation:
// nothing of one file shows on the next.

#include "ViewerFixture.h"

#include "platform/MessagePump.h"
#include "platform/automation/ControlSite.h"
#include "tests/common/DicomFiles.h"
#include "tests/common/QtPrinters.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>

#include <algorithm>

namespace {

using testing_support::pydicomFile;

// Grey and colour, small and large, single and multi-frame, in every
// encoding the page decodes itself and those the host decodes for it (a
// file named by its whole path is one of the tree's).
const char* const kFiles[] = {
    "CT_small.dcm",
    "MR_small.dcm",
    "693_J2KI.dcm",
    "ExplVR_BigEnd.dcm",
    "GDCMJ2K_TextGBR.dcm",
    "JPEG-lossy.dcm",
    "JPEG2000.dcm",
    "JPGExtended.dcm",
    "MR_small_RLE.dcm",
    "MR_small_bigendian.dcm",
    "MR_small_expb.dcm",
    "MR_small_implicit.dcm",
    "MR_small_jp2klossless.dcm",
    "MR_small_jpeg_ls_lossless.dcm",
    "MR_small_padded.dcm",
    "SC_jpeg_no_color_transform.dcm",
    "SC_jpeg_no_color_transform_2.dcm",
    "SC_rgb_dcmtk_+eb+cr.dcm",
    "SC_rgb_dcmtk_+eb+cy+n1.dcm",
    "SC_rgb_dcmtk_+eb+cy+n2.dcm",
    "SC_rgb_dcmtk_+eb+cy+np.dcm",
    "SC_rgb_dcmtk_+eb+cy+s2.dcm",
    "SC_rgb_dcmtk_+eb+cy+s4.dcm",
    "SC_rgb_gdcm_KY.dcm",
    "SC_rgb_jpeg.dcm",
    "SC_rgb_jpeg_app14_dcmd.dcm",
    "SC_rgb_jpeg_dcmd.dcm",
    "SC_rgb_jpeg_dcmtk.dcm",
    "SC_rgb_jpeg_gdcm.dcm",
    "SC_rgb_jpeg_lossy_gdcm.dcm",
    "SC_rgb_rle.dcm",
    "SC_rgb_rle_16bit.dcm",
    "SC_rgb_rle_16bit_2frame.dcm",
    "SC_rgb_rle_2frame.dcm",
    "SC_rgb_rle_32bit.dcm",
    "SC_rgb_rle_32bit_2frame.dcm",
    "SC_rgb_small_odd.dcm",
    "SC_rgb_small_odd_jpeg.dcm",
    "SC_ybr_full_422_uncompressed.dcm",
    "image_dfl.dcm",
    "liver_1frame.dcm",
    "liver_expb_1frame.dcm",
    "rtdose.dcm",
    "rtdose_1frame.dcm",
    "rtdose_expb.dcm",
    "rtdose_expb_1frame.dcm",
    "rtdose_rle.dcm",
    "rtdose_rle_1frame.dcm",
    KEST_HTJ2K_FILE,
    "J2K_pixelrep_mismatch.dcm",
};

// What the page shows of its file: the image and frame, the view, the overlay's
// texts, the annotations anywhere in the page, the tool, the notice and a
// digest of the values the page holds.
const char* const kShownScript = R"js(JSON.stringify((function () {
    var page = window.KestImagePage;
    var state = page.state;
    var element = document.getElementById('image');
    var image = state.image;
    var v = image ? cornerstone.getViewport(element) : null;
    var tools = cornerstoneTools.globalImageIdSpecificToolStateManager.saveToolState();
    var drawn = 0;
    Object.keys(tools).forEach(function (id) {
        Object.keys(tools[id]).forEach(function (tool) { drawn += (tools[id][tool].data || []).length; });
    });
    var values = image ? (image.storedValues || image.getPixelData()) : [];
    var digest = 0;
    for (var i = 0; i < values.length; i += 3) { digest = (digest * 31 + Math.round(values[i])) % 1000000007; }
    var active = document.querySelector('#sidebar button.active');
    return {
        image: image ? [image.width, image.height, !!image.color, state.frame, state.frames, state.name] : null,
        view: v ? [v.voi.windowCenter, v.voi.windowWidth, v.scale, v.translation.x, v.translation.y,
                   v.rotation, v.invert, v.hflip, v.vflip, !!v.voiLUT] : null,
        overlay: Array.prototype.map.call(document.querySelectorAll('#overlay > div'), function (d) {
            return d.textContent;
        }),
        overlayHidden: document.getElementById('overlay').classList.contains('hidden'),
        drawn: drawn,
        tool: active ? active.getAttribute('data-command') : '',
        notice: document.getElementById('notice').textContent,
        values: digest,
        cacheBytes: cornerstone.imageCache.getCacheInfo().maximumSizeInBytes
    };
})()))js";

// What a user does to the file shown before the next: the window, zoom, pan,
// rotation, flip and inversion moved, the overlay hidden.
const char* const kDisturbScript = R"js((function () {
    var element = document.getElementById('image');
    var v = cornerstone.getViewport(element);
    v.voi = { windowCenter: 1234, windowWidth: 7 };
    v.scale = 3.3;
    v.translation = { x: 17, y: -9 };
    v.rotation = 90;
    v.invert = !v.invert;
    v.hflip = true;
    cornerstone.setViewport(element, v);
    document.getElementById('overlayToggle').click();
    return true;
})())js";

class InPlaceLoads : public ViewerFixture {
protected:
    QWebEnginePage* imagePage() const { return browserPage("KestWebViewKD1"); }

    static QString pathOf(const QString& name) {
        return name.startsWith('/') ? name : pydicomFile(name);
    }

    // What the page shows once it has drawn it: the overlay's parts that
    // follow the view are written as the image is drawn.
    QJsonObject shown() const {
        const auto drawn = [this] {
            return evaluate(imagePage(),
                            "!cornerstone.getEnabledElement(document.getElementById('image'))"
                            ".needsRedraw")
                .toBool();
        };
        EXPECT_TRUE(pump::waitUntil(drawn, std::chrono::seconds(10)));
        return QJsonDocument::fromJson(evaluate(imagePage(), kShownScript).toString().toUtf8())
            .object();
    }

    // Loads each file in turn, records what it shows as it arrives, then
    // draws, measures, steps and moves the view before the next.
    void loadAll(const QStringList& names, QMap<QString, QJsonObject>& seen) {
        for (const QString& name : names) {
            ASSERT_TRUE(loadFile(pathOf(name))) << name.toStdString();
            ASSERT_FALSE(find("ImageLoaded")->args.value(12).toBool()) << name.toStdString();
            EXPECT_EQ(viewer->get("dcmFileName").toString(), QFileInfo(name).fileName());
            EXPECT_EQ(viewer->call("GetMeasurements").toString(), "[]") << name.toStdString();
            const QJsonObject state = shown();
            EXPECT_EQ(state["drawn"].toInt(), 0) << name.toStdString();
            seen[name] = state;

            viewer->call("SelectTool", {Variant(std::int32_t(14))}); // the next frame, if any
            viewer->call("AddMeasurement", {Variant(QStringLiteral("Length")),
                                            Variant(QStringLiteral("[[1,1],[4,5]]"))});
            viewer->call("SelectTool", {Variant(std::int32_t(4))}); // Length
            ASSERT_TRUE(evaluate(imagePage(), kDisturbScript).toBool()) << name.toStdString();
        }
    }
};

TEST_F(InPlaceLoads, FiftyFilesInARowShowNothingOfTheFileBefore) {
    QStringList names;
    for (const char* name : kFiles)
        names.append(QLatin1String(name));
    ASSERT_EQ(names.size(), 50);

    // The first load navigates the page; the marker stays while the page
    // takes the further loads in place.
    ASSERT_TRUE(loadFile(pathOf(names.first())));
    ASSERT_TRUE(evaluate(imagePage(), "window.kestSamePage = true").toBool());

    QMap<QString, QJsonObject> forward;
    loadAll(names, forward);
    EXPECT_TRUE(evaluate(imagePage(), "window.kestSamePage === true").toBool())
        << "a further load navigated the page";

    // A report leaves the image page: the next file shows on a fresh one. The
    // files then come in the other order, each after another neighbour.
    ASSERT_TRUE(loadFile(pydicomFile("test-SR.dcm")));
    QStringList reversed = names;
    std::reverse(reversed.begin(), reversed.end());
    QMap<QString, QJsonObject> backward;
    loadAll(reversed, backward);

    for (const QString& name : names) {
        const QJsonObject& a = forward[name];
        const QJsonObject& b = backward[name];
        EXPECT_EQ(QJsonDocument(a).toJson().toStdString(), QJsonDocument(b).toJson().toStdString())
            << name.toStdString();
        EXPECT_EQ(a["tool"].toString(), "Wwwc") << name.toStdString();
        EXPECT_FALSE(a["overlayHidden"].toBool()) << name.toStdString();
        EXPECT_EQ(a["image"].toArray().at(3).toInt(), 0) << name.toStdString() << ": frame";
        EXPECT_NE(a["view"].toArray().at(1).toDouble(), 7.0) << name.toStdString() << ": window";
    }
}

} // namespace
