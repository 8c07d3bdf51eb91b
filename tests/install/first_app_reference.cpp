// Draws what the README's first application shows after 0, 1, 2 and 3 clicks,
// with the same calls, and writes each window picture as DIR/count-N.ppm, so
// the install test can tell which count the running application shows.
//   first_app_reference DIR
#include <Jaxtor.h>

#include <cstdio>
#include <string>

namespace {

class Shown : public JXView {
public:
    int clicks = 0;
    void drawRect(JXGraphics* g, JXRect) override {
        g->fillRectRGB(bounds(), 250, 248, 240);
        char text[40];
        std::snprintf(text, sizeof text, "Clicked %d times", clicks);
        g->drawText(text, 16, 16, 1, 16);
    }
};

bool writePpm(const std::string& path, const JXImage* img) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fprintf(f, "P6\n%d %d\n255\n", img->width(), img->height()) > 0;
    for (int32_t i = 0; ok && i < img->width() * img->height(); ++i) {
        const uint32_t p = img->pixels()[i];
        const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        ok = std::fwrite(rgb, 1, 3, f) == 3;
    }
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Ref<JXApplication> app = make<JXApplication>();
    if (!app->boot()) return 1;
    int status = 0;
    {
        Ref<JXWindow> window = make<JXWindow>();
        Ref<Shown> view = make<Shown>();
        window->open("First application reference", JXRect{0, 0, 320, 120}, view);
        for (int n = 0; n < 4 && status == 0; ++n) {
            view->clicks = n;
            view->setNeedsDisplay();
            window->displayAll();
            Ref<JXImage> img = window->snapshot(nullptr);
            if (!img || !writePpm(std::string(argv[1]) + "/count-" + std::to_string(n) + ".ppm", img)) status = 3;
        }
        window->close();
    }
    return status;
}
