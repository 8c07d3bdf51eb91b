// Your first Jaxtor application: a window with one view that counts clicks.
#include <Jaxtor.h>

#include <cstdio>

class Counter : public JXView {
public:
    int clicks = 0;
    // Drawing happens in the view's own coordinates.
    void drawRect(JXGraphics* g, JXRect) override {
        g->fillRectRGB(bounds(), 250, 248, 240);
        char text[40];
        std::snprintf(text, sizeof text, "Clicked %d times", clicks);
        g->drawText(text, 16, 16, 1, 16);  // x, y of the text's top left; pen 1 is black
    }
    void mouseDown(JXEvent*) override {
        ++clicks;
        setNeedsDisplay();  // drawn again on the next pass
    }
};

class FirstApp : public JXApplicationDelegate {
public:
    Ref<JXWindow> window = make<JXWindow>();
    int32_t applicationDidStart(JXApplication* app) override {
        window->open("First application", JXRect{0, 0, 320, 120}, make<Counter>().get());
        if (!window->isOpen()) return 1;
        app->addWindow(window);  // the application ends when its last window closes
        return 0;
    }
};

int main() {
    Ref<FirstApp> delegate = make<FirstApp>();
    Ref<JXApplication> app = make<JXApplication>();
    app->setDelegate(delegate);
    return app->run();  // 0 once the window is closed, 1 without a display
}
