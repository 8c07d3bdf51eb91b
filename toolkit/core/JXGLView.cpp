#include "toolkit/core/JXGLView.h"

#include "toolkit/core/JXViewDriver.h"
#include "toolkit/core/JXViewTree.h"

JX_DEFINE_CLASS(JXGLView, JXView)

int32_t JXGLView::kind() const { return JXKindGLView; }
bool JXGLView::ownsGL() const { return glCtx_ != nullptr; }
void* JXGLView::glContext() const { return glCtx_; }
int32_t JXGLView::glKind() const { return gDriver ? gDriver->glKind() : JX_GL_NONE; }

bool JXGLView::makeGL() {
    if (glCtx_) return true;
    if (glKind() == JX_GL_NONE) return false;
    if (JXViewTree* t = owner()) {
        // The driver makes the native surface for the node when the tree is realised.
        t->setPeerOf(index(), this);
        t->realize();
    }
    if (!gDriver) return false;
    glCtx_ = gDriver->makeGLContext(this);
    return glCtx_ != nullptr;
}

void JXGLView::presentGL() {
    if (glCtx_ && gDriver) gDriver->presentGL(this);
}

void JXGLView::destroyGL() {
    if (!glCtx_) return;
    if (gDriver) gDriver->destroyGLContext(this);
    glCtx_ = nullptr;
}

bool JXGLView::drawableSize(int32_t* pw, int32_t* ph) {
    int32_t w = 0, h = 0;
    const bool ok = gDriver && gDriver->glDrawableSize(this, &w, &h) != 0;
    if (pw) *pw = w;
    if (ph) *ph = h;
    return ok;
}

Ref<JXImage> JXGLView::snapshot() {
    int32_t w = 0, h = 0;
    if (!drawableSize(&w, &h) || w < 1 || h < 1) return nullptr;
    // A driver-reported size is checked like any other before the pixels are had.
    Ref<JXImage> img = JXImage::make(w, h);
    if (!img) return nullptr;
    if (!gDriver || gDriver->glReadFrame(this, img->pixels(), w, h) == 0) return nullptr;
    return img;
}

void JXGLView::removeFromSuperview() {
    destroyGL();
    JXView::removeFromSuperview();
}

void JXGLView::dealloc() {
    destroyGL();
    JXView::dealloc();
}
