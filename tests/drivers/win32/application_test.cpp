// A JXApplication running its main loop on the Windows driver under Wine:
// work posted from another thread reaches the loop through the driver's wake
// message, the close box closes the window, and closing the last window ends
// the run, also when the program closes it (a Quit item).
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "drivers/win32/JXWin32Driver.h"
#include "foundation/Callback.h"
#include "foundation/RunLoop.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewTree.h"
#include "toolkit/core/JXWindow.h"

namespace {

class Fill : public JXView {
public:
    int draws = 0;
    void drawRect(JXGraphics* g, JXRect) override {
        ++draws;
        g->fillRectRGB(bounds(), 20, 140, 60);
    }
};

class CloseFromAnotherThread : public JXApplicationDelegate {
public:
    Ref<JXWindow> window;
    Ref<Fill> view;
    bool postedRan = false;
    uint32_t pixel = 0;
    std::thread poster;

    int32_t applicationDidStart(JXApplication* app) override {
        auto tree = make<JXViewTree>();
        view = make<Fill>();
        view->attachTo(tree, JXRect{0, 0, 120, 90});
        window = make<JXWindow>();
        window->openWithTree("Main loop", JXRect{0, 0, 120, 90}, tree);
        if (!window->isOpen()) return 1;
        app->addWindow(window);
        // Work from another thread: it reads the window's pixels, then asks
        // for the window to close the way its close box does.
        Ref<CloseFromAnotherThread> self(this);
        poster = std::thread([self] {
            RunLoop::main()->post(makeBlock<void()>([self] {
                self->postedRan = true;
                if (Ref<JXImage> img = self->window->snapshot(nullptr)) self->pixel = img->pixelRaw(60, 45);
                PostMessageA(gW32Hwnds[self->window->handle()], WM_SYSCOMMAND, SC_CLOSE, 0);
            }));
        });
        return 0;
    }
};

TEST(W32Application, RunsUntilItsLastWindowCloses) {
    auto app = make<JXApplication>();
    auto delegate = make<CloseFromAnotherThread>();
    app->setDelegate(delegate);
    EXPECT_EQ(app->run(), 0);
    if (delegate->poster.joinable()) delegate->poster.join();
    EXPECT_TRUE(jxCast<JXWin32Driver>(gDriver.get()));
    EXPECT_TRUE(delegate->postedRan);
    EXPECT_EQ(delegate->pixel, 0xFF148C3Cu);
    EXPECT_GT(delegate->view->draws, 0);
    EXPECT_FALSE(delegate->window->isOpen());
    EXPECT_EQ(gDriver->liveNativeCount(), 0);
    EXPECT_FALSE(app->isRunning());
}

// A Quit item that closes the windows by program: the application forgets
// each one, and the run ends with the last.
class CloseByProgram : public JXApplicationDelegate {
public:
    Ref<JXWindow> first, second;
    size_t listedAfterFirst = 99;
    bool stillRunning = false;

    int32_t applicationDidStart(JXApplication* app) override {
        for (Ref<JXWindow>* w : {&first, &second}) {
            *w = make<JXWindow>();
            (*w)->open("Quit", JXRect{0, 0, 100, 80}, make<Fill>().get());
            if (!(*w)->isOpen()) return 1;
            app->addWindow(*w);
        }
        Ref<CloseByProgram> self(this);
        Ref<JXApplication> a(app);
        RunLoop::main()->post(makeBlock<void()>([self, a] {
            self->first->close();
            self->listedAfterFirst = a->windows()->count();
            self->stillRunning = a->isRunning();
            self->second->close();
        }));
        return 0;
    }
};

TEST(W32Application, ClosingTheLastWindowByProgramEndsTheRun) {
    auto app = make<JXApplication>();
    auto delegate = make<CloseByProgram>();
    app->setDelegate(delegate);
    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(delegate->listedAfterFirst, 1u);
    EXPECT_TRUE(delegate->stillRunning);
    EXPECT_FALSE(delegate->second->isOpen());
    EXPECT_EQ(app->windows()->count(), 0u);
    EXPECT_FALSE(app->isRunning());
    EXPECT_EQ(gDriver->liveNativeCount(), 0);
}

}  // namespace
