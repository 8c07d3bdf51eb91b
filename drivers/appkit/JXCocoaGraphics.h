// JXCocoaGraphics: the macOS build's drawing contract, the shared bridge
// graphics over the AppKit bridge's drawing primitives, which draw into the
// current context. The bridge has no disc primitive: discs are polygons.
#pragma once

#include "toolkit/core/JXBridgeGraphics.h"

class JX_API JXCocoaGraphics : public JXBridgeGraphics {
    JX_CLASS(JXCocoaGraphics, JXBridgeGraphics)
public:
    JXCocoaGraphics();
};
