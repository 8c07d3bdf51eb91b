// JXCairoGraphics: the Linux build's drawing contract, the shared bridge
// graphics over the GTK bridge's Cairo primitives, which draw into the paint
// in progress.
#pragma once

#include "toolkit/core/JXBridgeGraphics.h"

class JX_API JXCairoGraphics : public JXBridgeGraphics {
    JX_CLASS(JXCairoGraphics, JXBridgeGraphics)
public:
    JXCairoGraphics();
};
