// Jaxtor.h: everything an application uses, in one include.
//
//   #include <Jaxtor.h>
//
// Link with Jaxtor::Jaxtor (CMake: find_package(Jaxtor)) or `pkg-config jaxtor`.
// Each subsystem adds its public headers here as it lands.
#pragma once

// ---- foundation: objects, values, collections, services ----------------------------------
#include "foundation/Array.h"
#include "foundation/Bag.h"
#include "foundation/BinaryHeap.h"
#include "foundation/Cache.h"
#include "foundation/Callback.h"
#include "foundation/CharacterSet.h"
#include "foundation/Data.h"
#include "foundation/EventQueue.h"
#include "foundation/IndexSet.h"
#include "foundation/Log.h"
#include "foundation/Map.h"
#include "foundation/Math.h"
#include "foundation/Notification.h"
#include "foundation/Number.h"
#include "foundation/Object.h"
#include "foundation/Platform.h"
#include "foundation/Progress.h"
#include "foundation/Range.h"
#include "foundation/RunLoop.h"
#include "foundation/Set.h"
#include "foundation/Socket.h"
#include "foundation/Stdio.h"
#include "foundation/String.h"
#include "foundation/Thread.h"
#include "foundation/UndoManager.h"
#include "foundation/Url.h"

// ---- view core: application, windows, views, events, menus ----------------------------------
#include "toolkit/core/JXAlert.h"
#include "toolkit/core/JXAnimation.h"
#include "toolkit/core/JXApplication.h"
#include "toolkit/core/JXColor.h"
#include "toolkit/core/JXControl.h"
#include "toolkit/core/JXEvent.h"
#include "toolkit/core/JXEventRecorder.h"
#include "toolkit/core/JXGLView.h"
#include "toolkit/core/JXGeom.h"
#include "toolkit/core/JXGraphics.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/core/JXMenu.h"
#include "toolkit/core/JXMetrics.h"
#include "toolkit/core/JXPasteboard.h"
#include "toolkit/core/JXPlatform.h"
#include "toolkit/core/JXStr.h"
#include "toolkit/core/JXTimer.h"
#include "toolkit/core/JXView.h"
#include "toolkit/core/JXViewport.h"
#include "toolkit/core/JXWindow.h"

// ---- vector drawing -------------------------------------------------------------------------
#include "toolkit/drawing/JXColorList.h"
#include "toolkit/drawing/JXFont.h"
#include "toolkit/drawing/JXGradient.h"
#include "toolkit/drawing/JXIcon.h"
#include "toolkit/drawing/JXPainter.h"
#include "toolkit/drawing/JXShapePath.h"

// ---- media codecs ---------------------------------------------------------------------------
#include "toolkit/media/JXInflate.h"
#include "toolkit/media/JXJpeg.h"
#include "toolkit/media/JXPng.h"
#include "toolkit/media/JXPngEncode.h"
