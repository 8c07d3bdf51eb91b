// A GL program of the kind an application makes once and draws with every
// frame: a shader program, a vertex buffer and a vertex array holding a
// yellow triangle over the top-right half of the viewport (its corner
// included), drawn over a blue clear. Functions are looked up through the
// given lookup; every call goes to the context current at the time.
#pragma once

#include <cstddef>

namespace jxgl {

constexpr unsigned kYellow = 0xFFFF00;  // 0xRRGGBB of the triangle
constexpr unsigned kBlue = 0x0000FF;    // and of the clear around it

class Triangle {
public:
    using Lookup = void* (*)(const char*);

    // False when a function is missing or a shader fails to compile or link.
    bool build(Lookup lookup) {
        if (!load(lookup)) return false;
        static const char* const vsText =
            "#version 150 core\n"
            "in vec2 pos; in vec3 col; out vec3 tint;\n"
            "void main() { gl_Position = vec4(pos, 0.0, 1.0); tint = col; }\n";
        static const char* const fsText =
            "#version 150 core\n"
            "in vec3 tint; out vec4 colour;\n"
            "void main() { colour = vec4(tint, 1.0); }\n";
        const unsigned vs = shader(0x8B31 /* vertex */, vsText);
        const unsigned fs = shader(0x8B30 /* fragment */, fsText);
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
        static const float corners[] = {-1.0f, 1.0f, 1.0f, 1.0f, 0.0f,  // x, y, r, g, b
                                        1.0f,  1.0f, 1.0f, 1.0f, 0.0f,  //
                                        1.0f,  -1.0f, 1.0f, 1.0f, 0.0f};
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
        bindVertexArray(0);
        return true;
    }

    // A blue clear, then the triangle unless only the clear is asked for.
    void draw(bool triangle = true) {
        clearColor(0.0f, 0.0f, 1.0f, 1.0f);
        clear(0x4000 /* colour buffer */);
        if (!triangle) return;
        useProgram(program_);
        bindVertexArray(vao_);
        drawArrays(0x0004 /* triangles */, 0, 3);
        bindVertexArray(0);
        useProgram(0);
    }

private:
    template <typename F>
    static bool get(Lookup lookup, F& f, const char* name) {
        f = reinterpret_cast<F>(lookup(name));
        return f != nullptr;
    }
    bool load(Lookup l) {
        return get(l, createShader, "glCreateShader") && get(l, shaderSource, "glShaderSource") &&
               get(l, compileShader, "glCompileShader") && get(l, getShaderiv, "glGetShaderiv") &&
               get(l, createProgram, "glCreateProgram") && get(l, attachShader, "glAttachShader") &&
               get(l, bindAttrib, "glBindAttribLocation") && get(l, linkProgram, "glLinkProgram") &&
               get(l, getProgramiv, "glGetProgramiv") && get(l, useProgram, "glUseProgram") &&
               get(l, genVertexArrays, "glGenVertexArrays") && get(l, bindVertexArray, "glBindVertexArray") &&
               get(l, genBuffers, "glGenBuffers") && get(l, bindBuffer, "glBindBuffer") &&
               get(l, bufferData, "glBufferData") && get(l, attribPointer, "glVertexAttribPointer") &&
               get(l, enableAttrib, "glEnableVertexAttribArray") && get(l, clearColor, "glClearColor") &&
               get(l, clear, "glClear") && get(l, drawArrays, "glDrawArrays");
    }
    unsigned shader(unsigned kind, const char* text) {
        const unsigned s = createShader(kind);
        shaderSource(s, 1, &text, nullptr);
        compileShader(s);
        int ok = 0;
        getShaderiv(s, 0x8B81 /* compile status */, &ok);
        return ok ? s : 0;
    }

    unsigned program_ = 0;
    unsigned vao_ = 0;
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
    void (*genVertexArrays)(int, unsigned*) = nullptr;
    void (*bindVertexArray)(unsigned) = nullptr;
    void (*genBuffers)(int, unsigned*) = nullptr;
    void (*bindBuffer)(unsigned, unsigned) = nullptr;
    void (*bufferData)(unsigned, std::ptrdiff_t, const void*, unsigned) = nullptr;
    void (*attribPointer)(unsigned, int, unsigned, unsigned char, int, const void*) = nullptr;
    void (*enableAttrib)(unsigned) = nullptr;
    void (*clearColor)(float, float, float, float) = nullptr;
    void (*clear)(unsigned) = nullptr;
    void (*drawArrays)(unsigned, int, int) = nullptr;
};

}  // namespace jxgl
