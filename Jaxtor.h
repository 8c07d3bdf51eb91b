// Jaxtor.h: everything an application uses, in one include.
//
//   #include <Jaxtor.h>
//
// Link with Jaxtor::Jaxtor (CMake: find_package(Jaxtor)) or `pkg-config jaxtor`.
// Every public class is reachable from here (the install test checks it).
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

// ---- text: attributed strings, styles, layout, markdown, fields and text views ---------------
#include "toolkit/text/AttributedString.h"
#include "toolkit/text/JXMarkdown.h"
#include "toolkit/text/JXTextField.h"
#include "toolkit/text/JXTextLayout.h"
#include "toolkit/text/JXTextStyle.h"
#include "toolkit/text/JXTextView.h"

// ---- controls -------------------------------------------------------------------------------
#include "toolkit/controls/JXBreadcrumb.h"
#include "toolkit/controls/JXButton.h"
#include "toolkit/controls/JXCheckbox.h"
#include "toolkit/controls/JXComboBox.h"
#include "toolkit/controls/JXControlTheme.h"
#include "toolkit/controls/JXDatePicker.h"
#include "toolkit/controls/JXGroupBox.h"
#include "toolkit/controls/JXPopUpButton.h"
#include "toolkit/controls/JXProgressBar.h"
#include "toolkit/controls/JXSegmentedControl.h"
#include "toolkit/controls/JXSlider.h"
#include "toolkit/controls/JXStepper.h"
#include "toolkit/controls/JXToolbar.h"

// ---- scroll, table, outline, collection, split, tab and navigation views -----------------------
#include "toolkit/views/JXCollectionView.h"
#include "toolkit/views/JXNavigationController.h"
#include "toolkit/views/JXNavigationView.h"
#include "toolkit/views/JXOutlineView.h"
#include "toolkit/views/JXScrollView.h"
#include "toolkit/views/JXSplitView.h"
#include "toolkit/views/JXTabView.h"
#include "toolkit/views/JXTableView.h"

// ---- resources --------------------------------------------------------------------------------
#include "toolkit/resources/JXDesignable.h"
#include "toolkit/resources/JXRsc.h"
#include "toolkit/resources/JXRscDoc.h"
#include "toolkit/resources/JXRscInstance.h"
#include "toolkit/resources/JXRscObject.h"
#include "toolkit/resources/JXRscReader.h"
#include "toolkit/resources/JXRscTree.h"
#include "toolkit/resources/JXRscV2.h"

// ---- dates, settings, panel models and the file and open panels -----------------------------------
#include "toolkit/panels/JXColorPanel.h"
#include "toolkit/panels/JXDate.h"
#include "toolkit/panels/JXDateFormatter.h"
#include "toolkit/panels/JXFileChooser.h"
#include "toolkit/panels/JXFilePanel.h"
#include "toolkit/panels/JXKeyValueStore.h"
#include "toolkit/panels/JXOpenPanel.h"
#include "toolkit/panels/JXSavePanel.h"

// ---- media: images, movies and sound ----------------------------------------------------------------
#include "toolkit/media/JXInflate.h"
#include "toolkit/media/JXJpeg.h"
#include "toolkit/media/JXMovie.h"
#include "toolkit/media/JXPng.h"
#include "toolkit/media/JXPngEncode.h"
#include "toolkit/media/JXSound.h"
#include "toolkit/media/JXVp8.h"
