// JXGLView: a view an application renders into with OpenGL. Its node kind
// makes every driver realise a native OpenGL surface for it; the view asks the
// driver for a context on that surface, presents frames, measures the drawable
// and reads frames back. It keeps only the driver's opaque context handle.
// While it holds a context the window's paint leaves its area to OpenGL.
#pragma once

#include <cstdint>

#include "toolkit/core/JXImage.h"
#include "toolkit/core/JXView.h"

class JX_API JXGLView : public JXView {
    JX_CLASS(JXGLView, JXView)
public:
    JXGLView() = default;

    int32_t kind() const override;
    bool ownsGL() const override;
    // Releases the context, then leaves the superview.
    void removeFromSuperview() override;

    // ---- operations (slot order) ----
    // Releases the context through the driver; nothing without one.
    virtual void destroyGL();
    // Zeroes both, then answers whether the driver reported the drawable size in pixels.
    virtual bool drawableSize(int32_t* pw, int32_t* ph);
    // The driver's opaque handle, or null; never dereferenced.
    virtual void* glContext() const;
    virtual int32_t glKind() const;
    // Obtains a context on the view's realised surface (at most one per view).
    // False while the window is not open, when the driver offers no OpenGL or
    // cannot make one; it can be called again later.
    virtual bool makeGL();
    virtual void presentGL();
    // The current frame, top row first; null when there is no drawable or the read fails.
    virtual Ref<JXImage> snapshot();

protected:
    void dealloc() override;

private:
    void* glCtx_ = nullptr;
};
