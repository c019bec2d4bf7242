// Loading a DICOM file: the browser hosts started, the pages and the working copy written, both
// pages navigated.

#include "KestDicomViewAX.h"

#include "BrowserHostProxy.h"
#include "PageAssets.h"
#include "ViewerLayout.h"
#include "ViewerSurface.h"
#include "ViewerValues.h"
#include "WorkingCopy.h"

#include "dialogs/CmnDialogEx.h"
#include "platform/MessagePump.h"
#include "platform/UiServices.h"
#include "platform/automation/AutomationError.h"
#include "support/modLocalisation.h"
#include "support/modOperationFichierSimple.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <utility>

using viewervalues::flag;
using viewervalues::text;

bool KestDicomViewAX::IsDicomFile(const QString& path) const {
    return pageassets::isDicomFile(path);
}

// A file the viewer can show: a DICOM file no larger than the image page can
// hold in its memory. A larger one is refused with a message, before any of
// it is copied or read.
bool KestDicomViewAX::canLoad(const QString& path) const {
    if (m_instanceFolder.isEmpty() || !files::fileExists(path) || !IsDicomFile(path))
        return false;
    const qint64 size = QFileInfo(path).size();
    if (size <= MaxDicomFileSize)
        return true;
    ui::messageBox(QStringLiteral("%1\n\nThe file is too large to be shown: %2 MiB, the limit is "
                                  "%3 MiB.")
                       .arg(path)
                       .arg(size >> 20)
                       .arg(MaxDicomFileSize >> 20),
                   ui::MsgBox::Exclamation, QStringLiteral("KestDicomView"));
    return false;
}

bool KestDicomViewAX::LoadDicomFile(const QString& path) {
    if (stepToFile(path))
        return true;
    m_surface->setListTag(paneTag(PaneMode::Hidden));
    m_surface->setDicomDirTag(paneTag(PaneMode::Hidden));
    if (!canLoad(path))
        return false;
    showWait(true);
    // What the page shows goes with the navigation to the new page, or with
    // the placeholder when the load stops before it.
    if (m_image->isWebViewInit()) {
        m_imageStale = true;
        m_imagePresent = false;
    }
    pump::processPending();
    layout();
    return loadProcedure(path);
}

bool KestDicomViewAX::LoadSelectedDicomFile(const QString& searchPath) {
    CmnDialogEx dialog;
    dialog.Clear();
    dialog.setFlagsDialog(CmnDialogEx::OFN_PATHMUSTEXIST | CmnDialogEx::OFN_FILEMUSTEXIST);
    if (!searchPath.isEmpty())
        dialog.setInitDir(searchPath);
    dialog.setFilter(localisation::openDialogFilter(languageCode(), localeIni()));
    if (!dialog.ShowOpen(m_surface))
        return false;
    return LoadDicomFile(dialog.FileName());
}

void KestDicomViewAX::showWait(bool visible) {
    m_surface->setWaitVisible(visible);
    if (visible)
        m_surface->raiseWaitPicture();
}

void KestDicomViewAX::startHost(BrowserHostProxy& host) {
    host.started = true;
    // With the system's runtime chosen, the host is not sent looking for a
    // fixed runtime first: that would warn on every start that none is installed.
    if (browserRuntimeFolder().isEmpty())
        host.setUseEdgeFixedVersion(false);
    host.setHomeUrl(
        QUrl::fromLocalFile(m_binFolder + QStringLiteral("AboutBlack.html")).toString());
    host.initEx(browserRuntimeFolder(), browserUserDataFolder());
}

// Waits until each host asked to start has reported that it is ready; one
// never started (the tags browser before tags are shown) is not waited for. A
// host that cannot start never reports it: the wait then ends with its
// start-up time-out.
bool KestDicomViewAX::waitForHosts(std::initializer_list<BrowserHostProxy*> hosts) {
    double seconds = 8;
    for (const BrowserHostProxy* host : hosts)
        seconds = std::max(seconds, host->initTimeOut());
    const auto allReady = [hosts] {
        return std::all_of(hosts.begin(), hosts.end(), [](const BrowserHostProxy* host) {
            return host->ready || !host->started;
        });
    };
    return pump::waitUntil(allReady,
                           std::chrono::milliseconds(static_cast<int>((seconds + 2) * 1000)));
}

namespace {

bool isSameFile(const QString& a, const QString& b) {
    std::error_code error;
    return std::filesystem::equivalent(QFile::encodeName(a).toStdString(),
                                       QFile::encodeName(b).toStdString(), error);
}

} // namespace

bool KestDicomViewAX::loadProcedure(const QString& path, const QStringList& seriesFiles) {
    if (stepToFile(path))
        return true;
    const auto clearing = qScopeGuard([this] { clearStalePages(); });
    if (!canLoad(path))
        return false;
    chooseRuntime();
    m_documentPath.clear();
    m_inverted = false;
    raise(QStringLiteral("BeforeLoading"));
    const bool tagsInFront = m_showTagsOnLoad == VTrue;
    if (!m_image->isWebViewInit())
        startHost(*m_image);
    // The tags browser starts with the first tags shown: until then, its
    // start-up and its page's process cost neither time nor memory.
    if (m_tags->isWebViewInit())
        m_tagsPage = TagsPage::Stale;
    else if (tagsInFront)
        startHost(*m_tags);
    const bool ready = waitForHosts({m_image.get(), m_tags.get()});
    showWait(false);
    if (!ready)
        return false;
    waitForCrashPlaceholder();
    files::createFolderTree(m_instanceFolder);
    preparePages(languageCode());
    const QString name = files::fileNamePart(path);
    const QString workingCopy = m_instanceFolder + name;
    // The file asked for may be the working copy itself (a host reloading
    // dcmFile's file): it then stays where it is and is never deleted.
    if (!m_document.dcmFile.isEmpty() && !isSameFile(path, m_instanceFolder + m_document.dcmFile))
        files::deleteFile(m_instanceFolder + m_document.dcmFile);
    m_document.dcmFile.clear();
    if (!isSameFile(path, workingCopy) && !workingcopy::place(path, workingCopy))
        throw AutomationError::standard(vberr::PathFileAccessError);
    m_document.dcmFile = name;
    m_documentPath = pageassets::extractPdf(workingCopy, m_instanceFolder);
    openStackFor(path, seriesFiles);
    // The stack's description is made once: a series may hold thousands of files.
    const QString stackJson =
        m_stack.isSingleImage() ? QString() : m_stack.pageJson(qint64(m_cacheSizeMB) << 20);
    QString fileList = pageassets::fileListScript(name);
    if (!stackJson.isEmpty())
        fileList += OpenStack::scriptOf(stackJson);
    files::writeTextFile(fileList, m_instanceFolder + QStringLiteral("liste.js"), false);
    const QString pageKey = languageCode() + QChar(0) + localeIni() + QChar(0) + m_instanceFolder;
    m_displayDicomTags = toVBool(tagsInFront);
    bringToFront(tagsInFront ? *m_tags : *m_image);
    // Set first: the navigation pumps events, and the page may answer or fail within it.
    m_awaitingPage = true;
    m_imageStale = false;
    m_tagsPage = tagsInFront ? TagsPage::Current : TagsPage::Due;
    showInImagePage(name, stackJson, pageKey);
    if (tagsInFront)
        m_tags->navigateToFile(m_instanceFolder + QStringLiteral("KDVAX_TAGS.html"));
    layout();
    raise(QStringLiteral("TagsStatusChange"), {flag(tagsInFront)});
    return true;
}

// A page that shows an image takes the next file in place, in a fraction of a
// fresh navigation's time: it is handed what "liste.js" now holds and lets go
// of everything of the file it showed. A page filled for another language or
// locale, one that failed to show its file, or one whose renderer ended is
// navigated afresh.
void KestDicomViewAX::showInImagePage(const QString& workingCopyName, const QString& stackJson,
                                      const QString& pageKey) {
    const bool inPlace = !m_reusablePageKey.isEmpty() && m_reusablePageKey == pageKey;
    m_reusablePageKey.clear();
    m_imagePageKey = pageKey;
    if (!inPlace) {
        m_image->navigateToFile(m_instanceFolder + QStringLiteral("KDVAX_MONO.html"));
        return;
    }
    forgetShownImage();
    m_image->runJsAsync(QStringLiteral("loadInPlace"),
                        {text(pageassets::fileListJson(workingCopyName)), text(stackJson)});
}

// What the viewer knew of the image shown goes with it: a navigation of the
// image browser, or another file loaded in place.
void KestDicomViewAX::forgetShownImage() {
    m_imagePresent = false;
    m_measurements.clear();
    cancelDecoding();
}

// After a renderer crash the image browser goes to the placeholder page. A load
// waits until it is there: a navigation started while the placeholder is still
// committing may be dropped by the engine without any report of its load, and
// the load would then wait for a page that never comes.
void KestDicomViewAX::waitForCrashPlaceholder() {
    if (!m_placeholderAfterCrash)
        return;
    pump::waitUntil([this] { return !m_placeholderAfterCrash; }, std::chrono::seconds(8));
    m_placeholderAfterCrash = false;
}

// A load that stopped before navigating a browser clears the previous
// document it still shows, as a load that ran on would have.
void KestDicomViewAX::clearStalePages() noexcept {
    try {
        if (std::exchange(m_imageStale, false))
            m_image->navigateToString(m_placeholderPage);
        if (m_tagsPage == TagsPage::Stale) {
            m_tagsPage = TagsPage::Blank;
            m_tags->navigateToString(m_placeholderPage);
        }
    } catch (const AutomationError&) {
        // A browser that cannot be reached shows nothing to clear.
    }
}

// The tags page due for the file shown is loaded from the event loop, after
// whatever the host does with the image page's answer.
void KestDicomViewAX::scheduleDueTags() {
    if (m_tagsPage != TagsPage::Due || !m_surface || !m_tags->started)
        return;
    QTimer::singleShot(0, m_surface, [this] {
        try {
            loadDueTags();
        } catch (const AutomationError&) {
            // The tags browser is gone: showing the tags finds no page then.
        }
    });
}

void KestDicomViewAX::loadDueTags() {
    if (m_tagsPage != TagsPage::Due)
        return;
    m_tagsPage = TagsPage::Current;
    m_tags->navigateToFile(m_instanceFolder + QStringLiteral("KDVAX_TAGS.html"));
}

void KestDicomViewAX::preparePages(const QString& language) {
    // The instance folder in forward-slash form, without its final separator.
    const QString root = files::withoutTrailingSeparator(m_instanceFolder);
    const QString ini = localeIni();
    pageassets::writePageFile(m_assetFolder + QStringLiteral("KDVAX_MONO.dll"),
                              m_instanceFolder + QStringLiteral("KDVAX_MONO.html"), root,
                              QStringLiteral("Tool"), language, ini);
    const QString report = language == QLatin1String("fr") ? QStringLiteral("KDVAX_SR_FR.dll")
                                                           : QStringLiteral("KDVAX_SR.dll");
    pageassets::writePageFile(m_assetFolder + report,
                              m_instanceFolder + QStringLiteral("KDVAX_SR.html"), root, {},
                              language, ini);
    pageassets::writePageFile(m_assetFolder + QStringLiteral("KDVAX_TAGS.dll"),
                              m_instanceFolder + QStringLiteral("KDVAX_TAGS.html"), root,
                              QStringLiteral("Tag"), language, ini);
}
