// A skinned view that caches its images (the pull tab's own views do) marks the image it
// asks for for the permanent cache: the global advert image, fetched once from the local
// service, is still there after a restart, where the temporary cache keeps nothing.
#include "PageTestSupport.h"

#include "ostrana/ui/OvFetchedImageSource.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ImageView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using testsupport::LocalService;

namespace {

/// Our theme, the local service with a session on it, a window, and the fetch manager as
/// the views' image source: one run of the program, made again after a restart.
struct CachingViewRun {
    testsupport::TestHost host;
    LocalService local{host};
    socialtest::Host social;
    platform::Window* window = nullptr;

    CachingViewRun() { start(); }
    ~CachingViewRun() { OvRemoteImageSource::install(nullptr); }

    void start() {
        pagetest::PageFixture::resetInterface();
        OvTheming::sharedInstance().setCurrentTheme(std::string("ttmr_02"));
        socialtest::startSession(social, local);
        OvRemoteImageSource::install(&OvFetchedImageSource::sharedInstance());
        window = &host.makeWindow();
    }
    /// The program ends once its cache file is written, and starts again on the same home.
    void restart() {
        host.restart();
        local.pointSettingsHere();
        start();
    }

    /// A news banner of our theme showing `url`, drawn once.
    std::shared_ptr<OvSkinnedView> banner(const std::string& url, bool shouldCache) {
        auto element = std::make_shared<platform::Value>(platform::Value::dictionary());
        element->set("type", "banner");
        element->set("image", url);
        auto view = OvSkinnedView::initWithUIElement(
            element, OvTheming::sharedInstance().getSkinDescription("banner"),
            platform::Rect::make(0, 0, 360, 28), nullptr, shouldCache);
        window->addSubview(view);
        view->displayIfNeeded();
        return view;
    }
    /// The names of the images the view drew last.
    static std::vector<std::string> drawn(OvSkinnedView& view) {
        std::vector<std::string> names;
        for (const auto& piece : view.canvas().subviews())
            if (auto* image = dynamic_cast<platform::ImageView*>(piece.get()))
                names.push_back(image->image() ? image->image()->name() : "");
        return names;
    }
    static bool shows(OvSkinnedView& view, const std::string& url) {
        auto names = drawn(view);
        return std::find(names.begin(), names.end(), url) != names.end();
    }
};

std::string advertPng() {
    std::ifstream in(testsupport::TestHost::fixture("ostrana-service/images/advert_global.png"),
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(PermanentImage, ACachingViewsAdvertImageOutlastsARestart) {
    struct Case {
        const char* name;
        const char* path;
        bool shouldCache;
        bool keptAfterRestart;
    };
    // Only the global advert image goes to the permanent cache, and only when asked for so.
    const Case cases[] = {
        {"a caching view, the advert image", "lite/advert_global.img", true, true},
        {"a view that does not cache, the advert image", "lite/advert_global.img", false, false},
        {"a caching view, another image", "images/advert_global.png", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CachingViewRun run;
        ASSERT_FALSE(advertPng().empty());
        run.local.service().script(
            {.path = "/lite/advert_global.img", .body = advertPng(), .contentType = "image/png"});
        std::string url = run.local.url(c.path);
        std::string path = "/" + std::string(c.path);
        auto view = run.banner(url, c.shouldCache);
        ASSERT_TRUE(LocalService::waitUntil([&] {
            view->displayIfNeeded();
            return CachingViewRun::shows(*view, url);
        }));
        auto& manager = OvFetchManager::sharedInstance();
        auto inPermanentCache = [&] {
            const auto& cache = manager.permanentCache();
            return std::any_of(cache.begin(), cache.end(),
                               [&](const auto& record) { return record->url() == url; });
        };
        EXPECT_EQ(inPermanentCache(), c.keptAfterRestart);
        // The cache file is written 3 s after the change, on a thread of its own.
        run.host.advance(OvFetchManager::kWriteDelay + 0.1);
        ASSERT_TRUE(LocalService::waitUntil([&] { return !manager.isWritePending(); }));
        EXPECT_EQ(socialtest::requestsFor(run.local, path), 1u);

        run.restart();
        auto again = run.banner(url, c.shouldCache);
        EXPECT_EQ(CachingViewRun::shows(*again, url), c.keptAfterRestart)
            << "drawn at once from the cache file";
        if (!c.keptAfterRestart) {
            // Gone with the temporary cache: fetched again.
            ASSERT_TRUE(LocalService::waitUntil([&] {
                again->displayIfNeeded();
                return CachingViewRun::shows(*again, url);
            }));
        }
        EXPECT_EQ(socialtest::requestsFor(run.local, path), c.keptAfterRestart ? 1u : 2u);
        OvFetchManager::sharedInstance().stopFetching();
    }
}
