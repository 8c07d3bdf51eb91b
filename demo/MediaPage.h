// The demo's media corner: a triangle spinning in an OpenGL view, and a button
// that plays a note through the sound output (where the machine has a sound
// server; otherwise the status line says so).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>

#include "foundation/RunLoop.h"
#include "foundation/String.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/core/JXGLView.h"
#include "toolkit/core/JXViewDriver.h"
#include "toolkit/media/JXSound.h"

namespace gallery {

// Renders with plain OpenGL calls looked up through the driver: a shader
// program and one vertex buffer made once, then a clear and a draw per frame.
// Works with desktop core contexts and with OpenGL ES 3 ones.
class SpinningTriangle : public JXGLView {
public:
    // Starts the animation once the view is in an open window; false when
    // there is no OpenGL here (the view then stays blank).
    bool start() {
        if (!makeGL() || !load() || !build()) return false;
        // The timer holds the view weakly, so a closed window still frees it
        // (which cancels the timer).
        Weak<SpinningTriangle> self(this);
        timer_ = RunLoop::main()->every(kFrameMs, makeBlock<void()>([self] {
            if (Ref<SpinningTriangle> view = self.strong()) view->drawFrame();
        }));
        drawFrame();
        return true;
    }
    void stop() {
        if (timer_) timer_->cancel();
        timer_ = nullptr;
    }
    void removeFromSuperview() override {
        stop();
        JXGLView::removeFromSuperview();
    }
    bool running() const { return timer_ != nullptr; }
    int32_t frames() const { return frames_; }

protected:
    void dealloc() override {
        stop();
        JXGLView::dealloc();
    }

private:
    template <typename F>
    bool get(F& f, const char* name) {
        f = reinterpret_cast<F>(gDriver ? gDriver->glProc(name) : nullptr);
        return f != nullptr;
    }
    bool load() {
        return get(createShader, "glCreateShader") && get(shaderSource, "glShaderSource") &&
               get(compileShader, "glCompileShader") && get(getShaderiv, "glGetShaderiv") &&
               get(createProgram, "glCreateProgram") && get(attachShader, "glAttachShader") &&
               get(bindAttrib, "glBindAttribLocation") && get(linkProgram, "glLinkProgram") &&
               get(getProgramiv, "glGetProgramiv") && get(useProgram, "glUseProgram") &&
               get(uniformLocation, "glGetUniformLocation") && get(uniform2f, "glUniform2f") &&
               get(genVertexArrays, "glGenVertexArrays") && get(bindVertexArray, "glBindVertexArray") &&
               get(genBuffers, "glGenBuffers") && get(bindBuffer, "glBindBuffer") &&
               get(bufferData, "glBufferData") && get(attribPointer, "glVertexAttribPointer") &&
               get(enableAttrib, "glEnableVertexAttribArray") && get(clearColor, "glClearColor") &&
               get(clear, "glClear") && get(drawArrays, "glDrawArrays") && get(getString, "glGetString");
    }
    unsigned compile(unsigned type, const char* body, bool es) {
        const char* head = es ? "#version 300 es\nprecision mediump float;\n" : "#version 150\n";
        const char* parts[] = {head, body};
        const unsigned s = createShader(type);
        shaderSource(s, 2, parts, nullptr);
        compileShader(s);
        int ok = 0;
        getShaderiv(s, 0x8B81 /* compile status */, &ok);
        return ok ? s : 0;
    }
    bool build() {
        const char* version = reinterpret_cast<const char*>(getString(0x1F02 /* version */));
        const bool es = version && std::strncmp(version, "OpenGL ES", 9) == 0;
        const unsigned vs = compile(0x8B31 /* vertex */,
                                    "in vec2 pos; in vec3 col; uniform vec2 turn; uniform vec2 aspect;\n"
                                    "out vec3 tint;\n"
                                    "void main() {\n"
                                    "  vec2 p = vec2(turn.x * pos.x - turn.y * pos.y, turn.y * pos.x + turn.x * pos.y);\n"
                                    "  gl_Position = vec4(p * aspect, 0.0, 1.0); tint = col;\n"
                                    "}\n",
                                    es);
        const unsigned fs = compile(0x8B30 /* fragment */,
                                    "in vec3 tint; out vec4 colour;\n"
                                    "void main() { colour = vec4(tint, 1.0); }\n",
                                    es);
        if (!vs || !fs) return false;
        program_ = createProgram();
        attachShader(program_, vs);
        attachShader(program_, fs);
        bindAttrib(program_, 0, "pos");
        bindAttrib(program_, 1, "col");
        linkProgram(program_);
        int ok = 0;
        getProgramiv(program_, 0x8B82 /* link status */, &ok);
        if (!ok) return false;
        turn_ = uniformLocation(program_, "turn");
        aspect_ = uniformLocation(program_, "aspect");
        static const float corners[] = {0.0f,   0.85f, 0.94f, 0.33f, 0.33f,  // x, y, r, g, b
                                        -0.74f, -0.43f, 0.2f, 0.78f, 0.47f,
                                        0.74f,  -0.43f, 0.25f, 0.47f, 0.95f};
        unsigned vbo = 0;
        genVertexArrays(1, &vao_);
        bindVertexArray(vao_);
        genBuffers(1, &vbo);
        bindBuffer(0x8892 /* array buffer */, vbo);
        bufferData(0x8892, sizeof corners, corners, 0x88E4 /* static draw */);
        attribPointer(0, 2, 0x1406 /* float */, 0, 5 * sizeof(float), nullptr);
        attribPointer(1, 3, 0x1406, 0, 5 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
        enableAttrib(0);
        enableAttrib(1);
        return true;
    }
    void drawFrame() {
        int32_t w = 0, h = 0;
        // Making the context current again each frame: GTK renders its own
        // frames with other contexts in between.
        if (!drawableSize(&w, &h) || w < 1 || h < 1 || !gDriver) return;
        gDriver->resizeGL(this, w, h);
        const double a = frames_++ * 0.06;
        clearColor(0.07f, 0.09f, 0.16f, 1.0f);
        clear(0x4000 /* colour buffer */);
        useProgram(program_);
        bindVertexArray(vao_);
        uniform2f(turn_, float(std::cos(a)), float(std::sin(a)));
        uniform2f(aspect_, w > h ? float(h) / float(w) : 1.0f, h > w ? float(w) / float(h) : 1.0f);
        drawArrays(0x0004 /* triangles */, 0, 3);
        // Leave the context as GTK expects it when it copies the frame.
        bindVertexArray(0);
        useProgram(0);
        presentGL();
    }

    unsigned (*createShader)(unsigned) = nullptr;
    void (*shaderSource)(unsigned, int, const char* const*, const int*) = nullptr;
    void (*compileShader)(unsigned) = nullptr;
    void (*getShaderiv)(unsigned, unsigned, int*) = nullptr;
    unsigned (*createProgram)() = nullptr;
    void (*attachShader)(unsigned, unsigned) = nullptr;
    void (*bindAttrib)(unsigned, unsigned, const char*) = nullptr;
    void (*linkProgram)(unsigned) = nullptr;
    void (*getProgramiv)(unsigned, unsigned, int*) = nullptr;
    void (*useProgram)(unsigned) = nullptr;
    int (*uniformLocation)(unsigned, const char*) = nullptr;
    void (*uniform2f)(int, float, float) = nullptr;
    void (*genVertexArrays)(int, unsigned*) = nullptr;
    void (*bindVertexArray)(unsigned) = nullptr;
    void (*genBuffers)(int, unsigned*) = nullptr;
    void (*bindBuffer)(unsigned, unsigned) = nullptr;
    void (*bufferData)(unsigned, ptrdiff_t, const void*, unsigned) = nullptr;
    void (*attribPointer)(unsigned, int, unsigned, unsigned char, int, const void*) = nullptr;
    void (*enableAttrib)(unsigned) = nullptr;
    void (*clearColor)(float, float, float, float) = nullptr;
    void (*clear)(unsigned) = nullptr;
    void (*drawArrays)(unsigned, int, int) = nullptr;
    const unsigned char* (*getString)(unsigned) = nullptr;

    Ref<Timer> timer_;
    unsigned program_ = 0, vao_ = 0;
    int turn_ = -1, aspect_ = -1;
    int32_t frames_ = 0;
    static constexpr uint32_t kFrameMs = 33;
};

// A short two-tone chime, played through the driver's sound output.
inline bool playNote() {
    Ref<JXSound> chime = make<JXSound>();
    chime->note(JXSND_TRIANGLE, 660, 0.35, 0.25, 0, 0);
    chime->note(JXSND_SINE, 990, 0.5, 0.18, 0, 0.12);
    return chime->play();
}

}  // namespace gallery
