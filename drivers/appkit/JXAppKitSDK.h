/* Declarations of the Apple frameworks the AppKit bridge calls: AppKit,
 * Foundation, Core Graphics, QuartzCore, libdispatch, CoreFoundation time and
 * the Objective-C runtime. This is our own header, written from the calls the
 * bridge makes (their names, argument types and constants) and nothing else;
 * it is not Apple's, and declares only what the bridge uses.
 *
 * The Linux build compiles the bridge against the same header and links it
 * with a model of these classes (tests/support/appkit/model); JX_AK_MODEL
 * gives the model's objects one slot for their state.
 *
 * Sections: runtime · geometry and Core Graphics · dispatch and time ·
 * Foundation · AppKit · QuartzCore. */
#ifndef JX_APPKIT_SDK_H
#define JX_APPKIT_SDK_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* ---- runtime ------------------------------------------------------------------------------ */
/* The macOS release a declaration first appeared in. The build targets
 * macOS 11 and every declaration newer than that carries this mark, so
 * clang's -Wunguarded-availability stops any newer call that is not guarded
 * (tests/drivers/appkit/availability_probe.m checks that it does). */
#define JX_AK_MACOS(v) __attribute__((availability(macos, introduced = v)))

#if defined(__APPLE__) && defined(__arm64__)
typedef bool BOOL;
#else
typedef signed char BOOL;
#endif
#define YES ((BOOL)1)
#define NO ((BOOL)0)
typedef id (*IMP)(id, SEL, ...);
typedef long NSInteger;
typedef unsigned long NSUInteger;
typedef double CGFloat;
typedef double NSTimeInterval;
#define nil ((id)0)
#define Nil ((Class)0)

Class objc_allocateClassPair(Class superclass, const char* name, size_t extraBytes);
void objc_registerClassPair(Class cls);
Class object_getClass(id obj);
Class class_getSuperclass(Class cls);
IMP class_getMethodImplementation(Class cls, SEL name);
BOOL class_addMethod(Class cls, SEL name, IMP imp, const char* types);
SEL sel_registerName(const char* name);
const char* sel_getName(SEL sel);

void* _Block_copy(const void* block);
void _Block_release(const void* block);

/* ---- geometry and Core Graphics ----------------------------------------------------------- */
typedef struct CGPoint { CGFloat x, y; } CGPoint;
typedef struct CGSize { CGFloat width, height; } CGSize;
typedef struct CGRect { CGPoint origin; CGSize size; } CGRect;
typedef CGPoint NSPoint;
typedef CGSize NSSize;
typedef CGRect NSRect;
static inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) {
    NSRect r = {{x, y}, {w, h}};
    return r;
}
static inline NSPoint NSMakePoint(CGFloat x, CGFloat y) {
    NSPoint p = {x, y};
    return p;
}
static inline NSSize NSMakeSize(CGFloat w, CGFloat h) {
    NSSize s = {w, h};
    return s;
}

typedef struct CGContext* CGContextRef;
typedef struct CGImage* CGImageRef;
typedef struct CGPath* CGPathRef;
typedef struct CGColorSpace* CGColorSpaceRef;
typedef struct CGDataProvider* CGDataProviderRef;
typedef struct CGAffineTransform { CGFloat a, b, c, d, tx, ty; } CGAffineTransform;
typedef const void* CFStringRef;
typedef uint32_t CGBitmapInfo;
typedef int32_t CGColorRenderingIntent;
typedef int32_t CGInterpolationQuality;
typedef void (*CGDataProviderReleaseDataCallback)(void* info, const void* data, size_t size);
enum { kCGRenderingIntentDefault = 0, kCGInterpolationHigh = 3 };
extern const CFStringRef kCGColorSpaceSRGB;

void CGContextSaveGState(CGContextRef c);
void CGContextRestoreGState(CGContextRef c);
void CGContextClipToRect(CGContextRef c, CGRect rect);
void CGContextAddPath(CGContextRef c, CGPathRef path);
void CGContextClip(CGContextRef c);
void CGContextBeginTransparencyLayerWithRect(CGContextRef c, CGRect rect, const void* auxInfo);
void CGContextEndTransparencyLayer(CGContextRef c);
void CGContextSetAlpha(CGContextRef c, CGFloat alpha);
void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality quality);
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy);
void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image);
CGPathRef CGPathCreateWithRoundedRect(CGRect rect, CGFloat cornerWidth, CGFloat cornerHeight,
                                      const CGAffineTransform* transform);
void CGPathRelease(CGPathRef path);
CGColorSpaceRef CGColorSpaceCreateWithName(CFStringRef name);
void CGColorSpaceRelease(CGColorSpaceRef space);
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback releaseData);
void CGDataProviderRelease(CGDataProviderRef provider);
CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                         size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                         CGDataProviderRef provider, const CGFloat* decode, bool shouldInterpolate,
                         CGColorRenderingIntent intent);
CGImageRef CGImageCreateWithImageInRect(CGImageRef image, CGRect rect);
void CGImageRelease(CGImageRef image);

/* ---- dispatch and time ------------------------------------------------------------------------ */
typedef struct dispatch_queue_s* dispatch_queue_t;
typedef uint64_t dispatch_time_t;
typedef void (^dispatch_block_t)(void);
#define DISPATCH_TIME_NOW (0ull)
#define NSEC_PER_MSEC 1000000ull
extern struct dispatch_queue_s _dispatch_main_q;
#define dispatch_get_main_queue() (&_dispatch_main_q)
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);

typedef double CFAbsoluteTime;
CFAbsoluteTime CFAbsoluteTimeGetCurrent(void);

/* ---- Foundation --------------------------------------------------------------------------------- */
__attribute__((objc_root_class))
@interface NSObject {
    Class isa;
#ifdef JX_AK_MODEL
@public
    void* jxModel; /* the model's state of this object */
#endif
}
+ (id)alloc;
+ (id)new;
+ (Class)class;
- (id)init;
- (id)retain;
- (void)release;
- (id)autorelease;
- (BOOL)respondsToSelector:(SEL)sel;
@end

@interface NSAutoreleasePool : NSObject
- (void)drain;
@end

@interface NSString : NSObject
+ (id)stringWithUTF8String:(const char*)s;
+ (id)stringWithCString:(const char*)s encoding:(NSUInteger)encoding;
- (const char*)UTF8String;
- (NSUInteger)length;
- (unsigned short)characterAtIndex:(NSUInteger)i;
@end
enum { NSISOLatin1StringEncoding = 5 };

@interface NSArray : NSObject
+ (id)arrayWithObjects:(const id*)objects count:(NSUInteger)n;
- (NSUInteger)count;
- (id)objectAtIndex:(NSUInteger)i;
@end

@interface NSDictionary : NSObject
+ (id)dictionaryWithObjects:(const id*)objects forKeys:(const id*)keys count:(NSUInteger)n;
- (id)objectForKey:(id)key;
@end

@interface NSNumber : NSObject
+ (id)numberWithDouble:(double)v;
- (double)doubleValue;
@end

@interface NSDate : NSObject
+ (id)dateWithTimeIntervalSinceNow:(NSTimeInterval)secs;
@end

@interface NSTimer : NSObject
+ (id)timerWithTimeInterval:(NSTimeInterval)interval repeats:(BOOL)repeats block:(void (^)(NSTimer*))block;
- (void)invalidate;
@end

@interface NSRunLoop : NSObject
+ (id)currentRunLoop;
- (BOOL)runMode:(NSString*)mode beforeDate:(NSDate*)date;
- (void)addTimer:(NSTimer*)timer forMode:(NSString*)mode;
@end
#ifdef JX_AK_MODEL
/* The model makes its constant strings once its classes exist. */
NSString* jx_ak_model_constant(int which);
#define NSDefaultRunLoopMode jx_ak_model_constant(0)
#define NSRunLoopCommonModes jx_ak_model_constant(1)
#define NSEventTrackingRunLoopMode jx_ak_model_constant(2)
#define NSModalPanelRunLoopMode jx_ak_model_constant(13)
#else
extern NSString* const NSDefaultRunLoopMode;
extern NSString* const NSRunLoopCommonModes;
extern NSString* const NSEventTrackingRunLoopMode;
extern NSString* const NSModalPanelRunLoopMode;
#endif

@interface NSProcessInfo : NSObject
+ (id)processInfo;
- (NSString*)processName;
- (NSTimeInterval)systemUptime;
- (id)beginActivityWithOptions:(uint64_t)options reason:(NSString*)reason;
- (void)endActivity:(id)activity;
@end

/* ---- AppKit ------------------------------------------------------------------------------------- */
typedef NSUInteger NSEventType;
enum {
    NSEventTypeLeftMouseDown = 1,
    NSEventTypeLeftMouseUp = 2,
    NSEventTypeLeftMouseDragged = 6,
    NSEventTypeKeyDown = 10,
    NSEventTypeApplicationDefined = 15,
};
#define NSEventMaskAny (~0ull)
enum { NSEventModifierFlagControl = 0x40000 };
enum { NSApplicationActivationPolicyRegular = 0 };
enum { NSWindowStyleMaskTitledClosableResizable = 11, NSBackingStoreBuffered = 2 };
enum { NSViewWidthSizable = 2, NSViewHeightSizable = 16 };
enum { NSScrollerStyleOverlay = 1, NSNoBorder = 0 };
enum { NSCompositingOperationClear = 0, NSCompositingOperationSourceOver = 2 };
enum { NSFontBoldTrait = 2, NSFontItalicTrait = 1 };
/* NSTrackingArea options: what is tracked, and exactly one of when the area
 * is active (first responder 0x10, key window 0x20, active application
 * 0x40, always 0x80). */
enum {
    NSTrackingMouseEnteredAndExited = 0x01,
    NSTrackingMouseMoved = 0x02,
    NSTrackingActiveInKeyWindow = 0x20,
    NSTrackingActiveInActiveApp = 0x40,
    NSTrackingInVisibleRect = 0x200,
};

@class NSWindow, NSScreen, NSGraphicsContext, NSBitmapImageRep, NSFont, NSColor;

@interface NSEvent : NSObject
+ (id)otherEventWithType:(NSEventType)type location:(NSPoint)location modifierFlags:(NSUInteger)flags
               timestamp:(NSTimeInterval)time windowNumber:(NSInteger)wn context:(id)context
                 subtype:(short)subtype data1:(NSInteger)d1 data2:(NSInteger)d2;
+ (id)mouseEventWithType:(NSEventType)type location:(NSPoint)location modifierFlags:(NSUInteger)flags
               timestamp:(NSTimeInterval)time windowNumber:(NSInteger)wn context:(id)context
             eventNumber:(NSInteger)en clickCount:(NSInteger)clicks pressure:(float)pressure;
+ (id)keyEventWithType:(NSEventType)type location:(NSPoint)location modifierFlags:(NSUInteger)flags
             timestamp:(NSTimeInterval)time windowNumber:(NSInteger)wn context:(id)context
            characters:(NSString*)chars charactersIgnoringModifiers:(NSString*)unmod isARepeat:(BOOL)rep
               keyCode:(unsigned short)code;
- (NSEventType)type;
- (NSPoint)locationInWindow;
- (NSUInteger)modifierFlags;
- (NSInteger)clickCount;
- (NSString*)characters;
- (NSWindow*)window;
- (CGFloat)scrollingDeltaY;
- (BOOL)hasPreciseScrollingDeltas;
@end

@interface NSNotification : NSObject
- (id)object;
@end

@interface NSResponder : NSObject
- (BOOL)acceptsFirstResponder;
- (void)mouseDown:(NSEvent*)event;
- (void)rightMouseDown:(NSEvent*)event;
- (void)mouseMoved:(NSEvent*)event;
- (void)scrollWheel:(NSEvent*)event;
- (void)keyDown:(NSEvent*)event;
@end

@interface NSTrackingArea : NSObject
- (id)initWithRect:(NSRect)rect options:(NSUInteger)options owner:(id)owner userInfo:(id)info;
@end

@interface NSView : NSResponder
- (id)initWithFrame:(NSRect)frame;
- (NSRect)frame;
- (NSRect)bounds;
- (void)setFrame:(NSRect)frame;
- (void)setAutoresizingMask:(NSUInteger)mask;
- (NSWindow*)window;
- (NSPoint)convertPoint:(NSPoint)p fromView:(NSView*)view;
- (NSPoint)convertPoint:(NSPoint)p toView:(NSView*)view;
- (void)setNeedsDisplay:(BOOL)flag;
- (NSBitmapImageRep*)bitmapImageRepForCachingDisplayInRect:(NSRect)rect;
- (void)cacheDisplayInRect:(NSRect)rect toBitmapImageRep:(NSBitmapImageRep*)rep;
- (void)registerForDraggedTypes:(NSArray*)types;
- (void)scrollPoint:(NSPoint)p;
- (NSArray*)trackingAreas;
- (void)addTrackingArea:(NSTrackingArea*)area;
- (void)removeTrackingArea:(NSTrackingArea*)area;
- (void)setHidden:(BOOL)hidden;
- (id)displayLinkWithTarget:(id)target selector:(SEL)sel JX_AK_MACOS(14.0);
- (void)drawRect:(NSRect)dirty;
- (BOOL)isFlipped;
- (void)updateTrackingAreas;
@end

@interface NSControl : NSView
- (void)setEnabled:(BOOL)on;
@end

@interface NSScrollView : NSView
- (void)setHasVerticalScroller:(BOOL)on;
- (void)setHasHorizontalScroller:(BOOL)on;
- (void)setAutohidesScrollers:(BOOL)on;
- (void)setScrollerStyle:(NSInteger)style;
- (void)setBorderType:(NSUInteger)type;
- (void)setDrawsBackground:(BOOL)on;
- (void)setDocumentView:(NSView*)view;
@end

@interface NSScreen : NSObject
+ (NSScreen*)mainScreen;
- (NSRect)frame;
- (NSInteger)maximumFramesPerSecond JX_AK_MACOS(12.0);
- (id)displayLinkWithTarget:(id)target selector:(SEL)sel JX_AK_MACOS(14.0);
@end

@interface NSWindow : NSResponder
- (id)initWithContentRect:(NSRect)rect styleMask:(NSUInteger)style backing:(NSUInteger)backing defer:(BOOL)defer;
- (void)setReleasedWhenClosed:(BOOL)on;
- (void)setAutorecalculatesKeyViewLoop:(BOOL)on;
- (void)setContentView:(NSView*)view;
- (NSView*)contentView;
- (void)close;
- (void)performClose:(id)sender;
- (void)setDelegate:(id)delegate;
- (NSScreen*)screen;
- (NSRect)frame;
- (void)setFrameTopLeftPoint:(NSPoint)p;
- (void)makeKeyAndOrderFront:(id)sender;
- (BOOL)makeFirstResponder:(NSResponder*)r;
- (void)setTitle:(NSString*)title;
- (void)setSubtitle:(NSString*)subtitle JX_AK_MACOS(11.0);
- (NSString*)subtitle JX_AK_MACOS(11.0);
- (void)setDocumentEdited:(BOOL)on;
- (BOOL)isDocumentEdited;
- (NSRect)frameRectForContentRect:(NSRect)rect;
- (void)setFrame:(NSRect)frame display:(BOOL)display animate:(BOOL)animate;
- (void)setContentMinSize:(NSSize)size;
- (void)setContentSize:(NSSize)size;
- (NSInteger)windowNumber;
- (BOOL)inLiveResize;
- (BOOL)isVisible;
@end

@interface NSApplication : NSResponder
+ (NSApplication*)sharedApplication;
- (void)finishLaunching;
- (void)setDelegate:(id)delegate;
- (BOOL)setActivationPolicy:(NSInteger)policy;
- (void)activateIgnoringOtherApps:(BOOL)flag;
- (void)run;
- (void)stop:(id)sender;
- (void)terminate:(id)sender;
- (void)postEvent:(NSEvent*)event atStart:(BOOL)atStart;
- (NSEvent*)nextEventMatchingMask:(uint64_t)mask untilDate:(NSDate*)date inMode:(NSString*)mode
                          dequeue:(BOOL)dequeue;
- (void)sendEvent:(NSEvent*)event;
@end

@interface NSBitmapImageRep : NSObject
- (id)initWithBitmapDataPlanes:(unsigned char**)planes pixelsWide:(NSInteger)w pixelsHigh:(NSInteger)h
                 bitsPerSample:(NSInteger)bps samplesPerPixel:(NSInteger)spp hasAlpha:(BOOL)alpha
                      isPlanar:(BOOL)planar colorSpaceName:(NSString*)space bytesPerRow:(NSInteger)rowBytes
                  bitsPerPixel:(NSInteger)pixelBits;
- (NSInteger)pixelsWide;
- (NSString*)colorSpaceName;
- (void)setSize:(NSSize)size;
@end

@interface NSGraphicsContext : NSObject
+ (NSGraphicsContext*)currentContext;
- (CGContextRef)CGContext;
@end

@interface NSColor : NSObject
+ (NSColor*)colorWithRed:(CGFloat)r green:(CGFloat)g blue:(CGFloat)b alpha:(CGFloat)a;
- (void)setFill;
- (void)setStroke;
@end

@interface NSBezierPath : NSObject
+ (NSBezierPath*)bezierPath;
- (void)moveToPoint:(NSPoint)p;
- (void)lineToPoint:(NSPoint)p;
- (void)curveToPoint:(NSPoint)p controlPoint1:(NSPoint)c1 controlPoint2:(NSPoint)c2;
- (void)closePath;
- (void)fill;
- (void)stroke;
- (void)setLineWidth:(CGFloat)w;
- (void)setLineCapStyle:(NSUInteger)cap;
- (void)setLineJoinStyle:(NSUInteger)join;
- (void)setLineDash:(const CGFloat*)pattern count:(NSInteger)count phase:(CGFloat)phase;
@end
void NSRectFillUsingOperation(NSRect rect, NSUInteger op);

@interface NSFontDescriptor : NSObject
+ (NSFontDescriptor*)fontDescriptorWithFontAttributes:(NSDictionary*)attrs;
@end

@interface NSFont : NSObject
+ (NSFont*)systemFontOfSize:(CGFloat)size;
+ (NSFont*)systemFontOfSize:(CGFloat)size weight:(CGFloat)weight;
+ (NSFont*)fontWithName:(NSString*)name size:(CGFloat)size;
+ (NSFont*)fontWithDescriptor:(NSFontDescriptor*)d size:(CGFloat)size;
- (CGFloat)ascender;
@end

@interface NSFontManager : NSObject
+ (NSFontManager*)sharedFontManager;
- (NSFont*)convertFont:(NSFont*)font toHaveTrait:(NSUInteger)trait;
@end

/* The delegate methods the bridge's run-time classes supply. */
@interface NSObject (JXAppKitDelegates)
- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)app;
- (void)windowWillClose:(NSNotification*)n;
- (void)windowDidResize:(NSNotification*)n;
- (void)windowDidEndLiveResize:(NSNotification*)n;
@end

/* Text measuring and drawing of NSString (AppKit additions). */
@interface NSString (JXAppKitDrawing)
- (NSSize)sizeWithAttributes:(NSDictionary*)attrs;
- (void)drawAtPoint:(NSPoint)p withAttributes:(NSDictionary*)attrs;
@end

#ifdef JX_AK_MODEL
#define NSForegroundColorAttributeName jx_ak_model_constant(3)
#define NSFontAttributeName jx_ak_model_constant(4)
#define NSFontFamilyAttribute jx_ak_model_constant(5)
#define NSFontTraitsAttribute jx_ak_model_constant(6)
#define NSFontWeightTrait jx_ak_model_constant(7)
#define NSPasteboardTypeFileURL jx_ak_model_constant(8)
#else
extern NSString* const NSForegroundColorAttributeName;
extern NSString* const NSFontAttributeName;
extern NSString* const NSFontFamilyAttribute;
extern NSString* const NSFontTraitsAttribute;
extern NSString* const NSFontWeightTrait;
extern NSString* const NSPasteboardTypeFileURL;
#endif

/* ---- QuartzCore ------------------------------------------------------------------------------------ */
typedef struct CAFrameRateRange { float minimum, maximum, preferred; } CAFrameRateRange JX_AK_MACOS(12.0);
JX_AK_MACOS(14.0) @interface CADisplayLink : NSObject
- (void)addToRunLoop:(NSRunLoop*)loop forMode:(NSString*)mode;
- (void)setPreferredFrameRateRange:(CAFrameRateRange)range JX_AK_MACOS(14.0);
- (void)setPaused:(BOOL)paused;
- (void)invalidate;
@end


/* ---- AppKit: controls, fields, menus and the window toolbar ------------------------------------- */
typedef struct NSEdgeInsets { CGFloat top, left, bottom, right; } NSEdgeInsets;
enum { NSViewMinXMargin = 1, NSViewMinYMargin = 8 };
enum { NSWindowAbove = 1 };
enum { NSTextMovementReturn = 16, NSTextMovementTab = 17 };
@class NSMenu, NSImage, NSToolbar, NSNotificationCenter;

@interface NSObject (JXAppKitControls)
- (BOOL)isKindOfClass:(Class)cls;
- (void)dealloc;
@end

@interface NSString (JXAppKitControls)
- (BOOL)isEqualToString:(NSString*)other;
@end

/* ---- services, panels, GL surfaces and dumps ---------------------------------------------------- */
@class NSImage, NSURL, NSData, NSColorSpace, NSOpenGLContext, NSTextView;
Class objc_getClass(const char* name);

@interface NSObject (JXAppKitServices)
- (IMP)methodForSelector:(SEL)sel;
@end
void CFRelease(const void* object);
CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void);

@interface NSNumber (JXAppKitServices)
+ (id)numberWithInt:(int)v;
@end

@interface NSControl (JXAppKitServices)
- (NSString*)stringValue;
@end

@interface NSData : NSObject
- (NSUInteger)length;
- (BOOL)writeToFile:(NSString*)path atomically:(BOOL)atomically;
@end

@interface NSMutableData : NSData
+ (id)dataWithLength:(NSUInteger)length;
- (void*)mutableBytes;
@end

@interface NSMutableArray : NSArray
+ (id)array;
- (void)addObject:(id)object;
- (BOOL)containsObject:(id)object;
@end

@interface NSMutableArray (JXAppKitServices)
- (void)removeObjectAtIndex:(NSUInteger)i;
@end

@interface NSArray (JXAppKitControls)
- (id)mutableCopy;
@end

@interface NSMutableDictionary : NSDictionary
+ (id)dictionary;
- (void)setObject:(id)object forKey:(id)key;
@end

@interface NSNumber (JXAppKitControls)
+ (id)numberWithInteger:(NSInteger)v;
- (NSInteger)integerValue;
@end

@interface NSNotification (JXAppKitControls)
- (NSDictionary*)userInfo;
@end

@interface NSNotificationCenter : NSObject
+ (NSNotificationCenter*)defaultCenter;
- (void)postNotificationName:(NSString*)name object:(id)object userInfo:(NSDictionary*)info;
@end

@interface NSView (JXAppKitControls)
- (void)addSubview:(NSView*)view;
- (void)addSubview:(NSView*)view positioned:(NSInteger)place relativeTo:(NSView*)other;
- (void)removeFromSuperview;
- (NSView*)superview;
- (NSArray*)subviews;
- (void)setNeedsDisplayInRect:(NSRect)rect;
- (BOOL)isHidden;
- (NSUInteger)autoresizingMask;
- (NSSize)intrinsicContentSize;
- (NSEdgeInsets)alignmentRectInsets;
- (void)display;
@end

@interface NSControl (JXAppKitControls)
- (BOOL)isEnabled;
- (void)setTag:(NSInteger)tag;
- (NSInteger)tag;
- (void)setTarget:(id)target;
- (id)target;
- (void)setAction:(SEL)action;
- (SEL)action;
- (void)setAlignment:(NSInteger)alignment;
- (NSInteger)alignment;
- (void)setIntegerValue:(NSInteger)v;
- (NSInteger)integerValue;
- (void)setStringValue:(NSString*)s;
- (NSString*)stringValue;
- (void)setContinuous:(BOOL)on;
@end

@interface NSButton : NSControl
+ (id)checkboxWithTitle:(NSString*)title target:(id)target action:(SEL)action;
+ (id)radioButtonWithTitle:(NSString*)title target:(id)target action:(SEL)action;
+ (id)buttonWithTitle:(NSString*)title target:(id)target action:(SEL)action;
- (void)setTitle:(NSString*)title;
- (NSString*)title;
- (void)setBezelStyle:(NSUInteger)style;
- (void)setState:(NSInteger)state;
- (NSInteger)state;
@end

@interface NSButton (JXAppKitServices)
- (void)setKeyEquivalent:(NSString*)key;
@end

@interface NSTextField : NSControl
+ (id)labelWithString:(NSString*)s;
- (void)setLineBreakMode:(NSUInteger)mode;
- (void)setEditable:(BOOL)on;
- (void)setSelectable:(BOOL)on;
- (void)setBezeled:(BOOL)on;
- (void)setBezelStyle:(NSUInteger)style;
- (void)setDelegate:(id)delegate;
- (void)setPlaceholderString:(NSString*)s;
- (NSString*)placeholderString;
@end

@interface NSSecureTextField : NSTextField
@end

@interface NSSlider : NSControl
- (void)setMinValue:(double)v;
- (void)setMaxValue:(double)v;
@end

@interface NSPopUpButton : NSButton
- (id)initWithFrame:(NSRect)frame pullsDown:(BOOL)pullsDown;
- (void)addItemWithTitle:(NSString*)title;
- (void)selectItemAtIndex:(NSInteger)index;
- (NSInteger)indexOfSelectedItem;
@end

@interface NSStepper : NSControl
- (void)setMinValue:(double)v;
- (void)setMaxValue:(double)v;
- (void)setIncrement:(double)v;
- (void)setValueWraps:(BOOL)on;
@end

@interface NSProgressIndicator : NSView
- (void)setStyle:(NSUInteger)style;
- (void)setIndeterminate:(BOOL)on;
- (void)setMinValue:(double)v;
- (void)setMaxValue:(double)v;
- (void)setDoubleValue:(double)v;
- (void)startAnimation:(id)sender;
@end

@interface NSSegmentedControl : NSControl
- (void)setSegmentCount:(NSInteger)n;
- (void)setLabel:(NSString*)label forSegment:(NSInteger)segment;
- (void)setSelectedSegment:(NSInteger)segment;
- (NSInteger)selectedSegment;
@end

@interface NSMenuItem : NSObject
+ (NSMenuItem*)separatorItem;
- (id)initWithTitle:(NSString*)title action:(SEL)action keyEquivalent:(NSString*)key;
- (void)setSubmenu:(NSMenu*)menu;
- (NSMenu*)submenu;
- (void)setTag:(NSInteger)tag;
- (NSInteger)tag;
- (void)setTarget:(id)target;
- (void)setAction:(SEL)action;
- (void)setState:(NSInteger)state;
- (void)setEnabled:(BOOL)on;
- (void)setKeyEquivalent:(NSString*)key;
- (NSString*)keyEquivalent;
- (void)setKeyEquivalentModifierMask:(NSUInteger)mask;
- (NSUInteger)keyEquivalentModifierMask;
@end

@interface NSMenu : NSObject
- (id)initWithTitle:(NSString*)title;
- (void)addItem:(NSMenuItem*)item;
- (void)setAutoenablesItems:(BOOL)on;
- (NSMenuItem*)itemWithTag:(NSInteger)tag;
- (NSInteger)numberOfItems;
- (NSMenuItem*)itemAtIndex:(NSInteger)index;
- (NSMenu*)supermenu;
- (BOOL)performKeyEquivalent:(NSEvent*)event;
- (BOOL)popUpMenuPositioningItem:(NSMenuItem*)item atLocation:(NSPoint)location inView:(NSView*)view;
- (void)cancelTracking;
@end

@interface NSApplication (JXAppKitControls)
- (void)setMainMenu:(NSMenu*)menu;
- (NSMenu*)mainMenu;
@end

@interface NSImage : NSObject
+ (id)imageWithSystemSymbolName:(NSString*)name accessibilityDescription:(NSString*)description
    __attribute__((availability(macos, introduced = 11.0)));
- (id)initWithSize:(NSSize)size;
- (void)addRepresentation:(NSBitmapImageRep*)rep;
@end

@interface NSImage (JXAppKitServices)
- (NSSize)size;
- (void)drawInRect:(NSRect)rect;
@end

@interface NSBitmapImageRep (JXAppKitControls)
- (unsigned char*)bitmapData;
@end

@interface NSToolbarItem : NSObject
- (id)initWithItemIdentifier:(NSString*)identifier;
- (void)setLabel:(NSString*)label;
- (void)setPaletteLabel:(NSString*)label;
- (void)setImage:(NSImage*)image;
- (void)setTarget:(id)target;
- (void)setAction:(SEL)action;
- (void)setTag:(NSInteger)tag;
- (NSInteger)tag;
- (void)setView:(NSView*)view;
@end

@interface NSToolbar : NSObject
- (id)initWithIdentifier:(NSString*)identifier;
- (void)setDelegate:(id)delegate;
- (void)setAllowsUserCustomization:(BOOL)on;
- (void)setDisplayMode:(NSUInteger)mode;
@end

@interface NSWindow (JXAppKitControls)
- (void)setToolbar:(NSToolbar*)toolbar;
- (NSToolbar*)toolbar;
@end

/* The delegate methods the bridge's field and toolbar classes supply. */
@interface NSObject (JXAppKitControlDelegates)
- (void)controlTextDidChange:(NSNotification*)n;
- (void)controlTextDidEndEditing:(NSNotification*)n;
- (BOOL)control:(NSControl*)control textView:(NSTextView*)tv doCommandBySelector:(SEL)command;
- (NSArray*)toolbarDefaultItemIdentifiers:(NSToolbar*)toolbar;
- (NSArray*)toolbarAllowedItemIdentifiers:(NSToolbar*)toolbar;
- (NSToolbarItem*)toolbar:(NSToolbar*)toolbar itemForItemIdentifier:(NSString*)identifier
    willBeInsertedIntoToolbar:(BOOL)flag;
@end

#ifdef JX_AK_MODEL
#define NSControlTextDidEndEditingNotification jx_ak_model_constant(9)
#define NSToolbarFlexibleSpaceItemIdentifier jx_ak_model_constant(10)
#define NSToolbarSpaceItemIdentifier jx_ak_model_constant(11)
#define NSDeviceRGBColorSpace jx_ak_model_constant(12)
#else
extern NSString* const NSControlTextDidEndEditingNotification;
extern NSString* const NSToolbarFlexibleSpaceItemIdentifier;
extern NSString* const NSToolbarSpaceItemIdentifier;
extern NSString* const NSDeviceRGBColorSpace;
#endif

@interface NSURL : NSObject
+ (NSURL*)fileURLWithPath:(NSString*)path;
- (NSString*)path;
@end

@interface NSUserDefaults : NSObject
+ (NSUserDefaults*)standardUserDefaults;
- (id)initWithSuiteName:(NSString*)name;
- (NSString*)stringForKey:(NSString*)key;
- (id)objectForKey:(NSString*)key;
- (void)setObject:(id)value forKey:(NSString*)key;
- (void)removeObjectForKey:(NSString*)key;
- (BOOL)synchronize;
@end

@interface NSSound : NSObject
- (id)initWithData:(NSData*)data;
- (BOOL)play;
- (BOOL)isPlaying;
@end

@interface NSColorSpace : NSObject
+ (NSColorSpace*)deviceRGBColorSpace;
+ (NSColorSpace*)sRGBColorSpace;
@end

@interface NSColor (JXAppKitServices)
+ (NSColor*)colorWithSRGBRed:(CGFloat)r green:(CGFloat)g blue:(CGFloat)b alpha:(CGFloat)a;
+ (NSColor*)windowBackgroundColor;
- (NSColor*)colorUsingColorSpace:(NSColorSpace*)space;
- (void)getRed:(CGFloat*)r green:(CGFloat*)g blue:(CGFloat*)b alpha:(CGFloat*)a;
@end
void NSRectFill(NSRect rect);

@interface NSBitmapImageRep (JXAppKitServices)
- (id)initWithBitmapDataPlanes:(unsigned char**)planes pixelsWide:(NSInteger)w pixelsHigh:(NSInteger)h
                 bitsPerSample:(NSInteger)bps samplesPerPixel:(NSInteger)spp hasAlpha:(BOOL)alpha
                      isPlanar:(BOOL)planar colorSpaceName:(NSString*)space bitmapFormat:(NSUInteger)format
                   bytesPerRow:(NSInteger)rowBytes bitsPerPixel:(NSInteger)pixelBits;
- (NSInteger)pixelsHigh;
- (NSInteger)bytesPerRow;
- (NSColor*)colorAtX:(NSInteger)x y:(NSInteger)y;
- (NSData*)representationUsingType:(NSUInteger)type properties:(NSDictionary*)props;
@end
enum { NSBitmapImageFileTypePNG = 4, NSAlphaFirstBitmapFormat = 1, NSAlphaNonpremultipliedBitmapFormat = 2 };


@interface NSGraphicsContext (JXAppKitServices)
+ (NSGraphicsContext*)graphicsContextWithBitmapImageRep:(NSBitmapImageRep*)rep;
+ (void)setCurrentContext:(NSGraphicsContext*)context;
+ (void)saveGraphicsState;
+ (void)restoreGraphicsState;
@end

@interface NSView (JXAppKitServices)
- (void)displayRectIgnoringOpacity:(NSRect)rect inContext:(NSGraphicsContext*)context;
- (void)setFrameSize:(NSSize)size;
- (void)setWantsBestResolutionOpenGLSurface:(BOOL)on;
@end
enum { NSWindowBelow = -1 };

@interface NSWindow (JXAppKitServices)
- (void)setRepresentedURL:(NSURL*)url;
- (NSURL*)representedURL;
- (NSColor*)backgroundColor;
- (CGFloat)backingScaleFactor;
- (void)layoutIfNeeded;
- (BOOL)performKeyEquivalent:(NSEvent*)event;
- (void)orderOut:(id)sender;
- (void)setAccessoryView:(NSView*)view;
@end

@interface NSScreen (JXAppKitServices)
+ (NSArray*)screens;
- (NSRect)visibleFrame;
- (CGFloat)backingScaleFactor;
@end

@interface NSApplication (JXAppKitServices)
- (void)setApplicationIconImage:(NSImage*)image;
- (NSImage*)applicationIconImage;
- (NSInteger)runModalForWindow:(NSWindow*)window;
- (void)stopModalWithCode:(NSInteger)code;
- (void)stopModal;
- (void)abortModal;
@end

/* Modal sessions and the answer to a termination asked to wait. */
typedef struct _NSModalSession* NSModalSession;
@interface NSApplication (JXAppKitModal)
- (NSModalSession)beginModalSessionForWindow:(NSWindow*)window;
- (NSInteger)runModalSession:(NSModalSession)session;
- (void)endModalSession:(NSModalSession)session;
- (void)replyToApplicationShouldTerminate:(BOOL)shouldTerminate;
@end

@interface NSRunLoop (JXAppKitServices)
- (void)runUntilDate:(NSDate*)date;
@end


@interface NSAlert : NSObject
- (void)setAlertStyle:(NSUInteger)style;
- (void)setMessageText:(NSString*)text;
- (void)setInformativeText:(NSString*)text;
- (id)addButtonWithTitle:(NSString*)title;
- (NSInteger)runModal;
- (void)layout;
- (NSWindow*)window;
@end

@interface NSSavePanel : NSWindow
+ (id)savePanel;
- (void)setCanCreateDirectories:(BOOL)on;
- (void)setMessage:(NSString*)text;
- (void)setPrompt:(NSString*)text;
- (void)setDirectoryURL:(NSURL*)url;
- (void)setNameFieldStringValue:(NSString*)name;
- (NSInteger)runModal;
- (NSURL*)URL;
@end

@interface NSOpenPanel : NSSavePanel
+ (id)openPanel;
- (void)setCanChooseFiles:(BOOL)on;
- (void)setCanChooseDirectories:(BOOL)on;
- (void)setAllowsMultipleSelection:(BOOL)on;
@end

@interface NSColorPanel : NSWindow
+ (NSColorPanel*)sharedColorPanel;
- (void)setShowsAlpha:(BOOL)on;
- (void)setColor:(NSColor*)color;
- (NSColor*)color;
@end

@interface NSFontPanel : NSWindow
@end

@interface NSFont (JXAppKitServices)
- (NSString*)familyName;
- (CGFloat)pointSize;
@end

@interface NSFontManager (JXAppKitServices)
- (void)setTarget:(id)target;
- (void)setAction:(SEL)action;
- (void)setSelectedFont:(NSFont*)font isMultiple:(BOOL)multiple;
- (NSFont*)convertFont:(NSFont*)font;
- (NSUInteger)traitsOfFont:(NSFont*)font;
- (NSFontPanel*)fontPanel:(BOOL)create;
@end

typedef struct _NSRange { NSUInteger location, length; } NSRange;
enum { NSNotFound = 0x7fffffffffffffffL };
@interface NSScrollView (JXAppKitServices)
- (id)documentView;
@end
@interface NSTextView : NSView
- (void)insertText:(id)text replacementRange:(NSRange)range;
@end

@interface NSOpenGLPixelFormat : NSObject
- (id)initWithAttributes:(const uint32_t*)attrs;
@end

typedef struct _CGLContextObject* CGLContextObj;
@interface NSOpenGLContext : NSObject
+ (NSOpenGLContext*)currentContext;
+ (void)clearCurrentContext;
- (id)initWithFormat:(NSOpenGLPixelFormat*)format shareContext:(NSOpenGLContext*)share;
- (void)makeCurrentContext;
- (void)clearDrawable;
- (void)setValues:(const int32_t*)vals forParameter:(NSInteger)param;
- (CGLContextObj)CGLContextObj;
@end

/* IOSurface (entry points looked up at run time) and the GL calls. */
typedef struct __IOSurface* IOSurfaceRef;
typedef int32_t CGLError;
CGLError CGLTexImageIOSurface2D(CGLContextObj ctx, uint32_t target, uint32_t internalFormat, int32_t w, int32_t h,
                                uint32_t format, uint32_t type, IOSurfaceRef surface, uint32_t plane);
void glGenTextures(int32_t n, uint32_t* names);
void glDeleteTextures(int32_t n, const uint32_t* names);
void glBindTexture(uint32_t target, uint32_t name);
void glGenFramebuffers(int32_t n, uint32_t* names);
void glDeleteFramebuffers(int32_t n, const uint32_t* names);
void glBindFramebuffer(uint32_t target, uint32_t name);
void glFramebufferTexture2D(uint32_t target, uint32_t attachment, uint32_t textarget, uint32_t texture, int32_t level);
uint32_t glCheckFramebufferStatus(uint32_t target);
void glGenRenderbuffers(int32_t n, uint32_t* names);
void glDeleteRenderbuffers(int32_t n, const uint32_t* names);
void glBindRenderbuffer(uint32_t target, uint32_t name);
void glRenderbufferStorageMultisample(uint32_t target, int32_t samples, uint32_t format, int32_t w, int32_t h);
void glFramebufferRenderbuffer(uint32_t target, uint32_t attachment, uint32_t rbtarget, uint32_t rb);
void glBlitFramebuffer(int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t dx0, int32_t dy0, int32_t dx1,
                       int32_t dy1, uint32_t mask, uint32_t filter);
void glGetIntegerv(uint32_t name, int32_t* out);
void glViewport(int32_t x, int32_t y, int32_t w, int32_t h);
void glClearColor(float r, float g, float b, float a);
void glClear(uint32_t mask);
void glFinish(void);

/* The process's memory footprint (task_info with the virtual-memory flavour,
 * TASK_VM_INFO): <mach/task_info.h> lays the record out in 4-byte packing,
 * so the 64-bit sizes after the two 32-bit counts are not 8-byte aligned. */
typedef int kern_return_t;
extern unsigned int mach_task_self_;
#pragma pack(push, 4)
typedef struct task_vm_info {
    uint64_t virtual_size;
    int32_t region_count;
    int32_t page_size;
    uint64_t resident_size, resident_size_peak, device, device_peak, internal, internal_peak, external,
        external_peak, reusable, reusable_peak, purgeable_volatile_pmap, purgeable_volatile_resident,
        purgeable_volatile_virtual, compressed, compressed_peak, compressed_lifetime;
    uint64_t phys_footprint; /* revision 1 on */
    uint64_t min_address, max_address; /* revision 2 on */
} task_vm_info_data_t;
#pragma pack(pop)
#define TASK_VM_INFO 22
/* The count (in 32-bit words) up to and including phys_footprint. */
#define TASK_VM_INFO_REV1_COUNT ((unsigned int)(__builtin_offsetof(task_vm_info_data_t, min_address) / 4))
kern_return_t task_info(unsigned int task, int flavor, int* info, unsigned int* count);

#ifdef JX_AK_MODEL
NSString* jx_ak_model_services_constant(int which);
#endif

/* ---- tables, outlines and scroll views ------------------------------------------------------------ */
@class NSTableColumn, NSTableView, NSOutlineView, NSIndexSet, NSClipView, NSScroller, CALayer;
typedef struct CGColor* CGColorRef;
enum { NSTableViewUniformColumnAutoresizingStyle = 1 };
enum { NSDragOperationNone = 0, NSDragOperationCopy = 1 };
enum { NSScrollerStyleLegacy = 0 };

@interface CALayer : NSObject
- (void)setCornerRadius:(CGFloat)r;
- (CGFloat)cornerRadius;
- (void)setMasksToBounds:(BOOL)on;
- (void)setBorderWidth:(CGFloat)w;
- (CGFloat)borderWidth;
- (void)setBorderColor:(CGColorRef)c;
@end

@interface NSColor (JXAppKitViews)
- (CGColorRef)CGColor;
@end

@interface NSString (JXAppKitViews)
- (int)intValue;
@end

@interface NSValue : NSObject
+ (NSValue*)valueWithPointer:(const void*)p;
- (void*)pointerValue;
@end

@interface NSIndexSet : NSObject
+ (id)indexSet;
- (NSUInteger)count;
- (NSUInteger)firstIndex;
- (NSUInteger)indexGreaterThanIndex:(NSUInteger)i;
- (BOOL)containsIndex:(NSUInteger)i;
@end

@interface NSMutableIndexSet : NSIndexSet
- (void)addIndex:(NSUInteger)i;
@end

@interface NSView (JXAppKitViews)
- (void)setWantsLayer:(BOOL)on;
- (BOOL)wantsLayer;
- (CALayer*)layer;
- (void)setIdentifier:(NSString*)s;
- (NSString*)identifier;
- (void)setTranslatesAutoresizingMaskIntoConstraints:(BOOL)on;
@end

@interface NSClipView : NSView
- (void)scrollToPoint:(NSPoint)p;
@end

@interface NSScrollView (JXAppKitViews)
- (NSClipView*)contentView;
- (NSSize)contentSize;
- (void)setScrollerInsets:(NSEdgeInsets)insets;
- (void)reflectScrolledClipView:(NSClipView*)clip;
@end

@interface NSTextField (JXAppKitViews)
- (void)setBordered:(BOOL)on;
- (void)setDrawsBackground:(BOOL)on;
- (void)setBackgroundColor:(NSColor*)c;
- (void)setUsesSingleLineMode:(BOOL)on;
- (void)setFont:(NSFont*)font;
@end

@interface NSFont (JXAppKitViews)
+ (CGFloat)smallSystemFontSize;
@end

@interface NSTableColumn : NSObject
- (id)initWithIdentifier:(NSString*)identifier;
- (NSString*)identifier;
- (id)headerCell;
- (void)setWidth:(CGFloat)w;
- (CGFloat)width;
@end

@interface NSTableCellView : NSView
- (NSTextField*)textField;
- (void)setTextField:(NSTextField*)field;
@end

@interface NSTableView : NSControl
- (void)setUsesAlternatingRowBackgroundColors:(BOOL)on;
- (void)setColumnAutoresizingStyle:(NSUInteger)style;
- (void)setAllowsMultipleSelection:(BOOL)on;
- (void)addTableColumn:(NSTableColumn*)column;
- (void)setHeaderView:(NSView*)view;
- (void)setDraggingSourceOperationMask:(NSUInteger)mask forLocal:(BOOL)local;
- (void)setDataSource:(id)source;
- (void)setDelegate:(id)delegate;
- (void)reloadData;
- (NSInteger)numberOfRows;
- (NSIndexSet*)selectedRowIndexes;
- (void)selectRowIndexes:(NSIndexSet*)set byExtendingSelection:(BOOL)extend;
- (void)deselectAll:(id)sender;
- (id)makeViewWithIdentifier:(NSString*)identifier owner:(id)owner;
- (NSInteger)rowAtPoint:(NSPoint)p;
- (id)dataSource;
@end

@interface NSOutlineView : NSTableView
- (void)setOutlineTableColumn:(NSTableColumn*)column;
- (void)expandItem:(id)item;
- (void)collapseItem:(id)item;
- (BOOL)isItemExpanded:(id)item;
- (id)itemAtRow:(NSInteger)row;
- (void)setDropItem:(id)item dropChildIndex:(NSInteger)index;
@end

@interface NSWindow (JXAppKitViews)
- (NSPoint)convertPointFromScreen:(NSPoint)p;
- (NSPoint)convertPointToScreen:(NSPoint)p;
@end

@interface NSWindow (JXAppKitRowDrag)
- (NSEvent*)nextEventMatchingMask:(uint64_t)mask;
@end

@interface NSDraggingItem : NSObject
- (id)initWithPasteboardWriter:(id)writer;
- (void)setDraggingFrame:(NSRect)frame contents:(id)contents;
@end

@interface NSView (JXAppKitRowDrag)
- (id)beginDraggingSessionWithItems:(NSArray*)items event:(NSEvent*)event source:(id)source;
@end

@interface NSTableView (JXAppKitRowDrag)
- (NSRect)rectOfRow:(NSInteger)row;
@end

@interface NSPasteboardItem : NSObject
- (BOOL)setString:(NSString*)s forType:(NSString*)type;
- (NSString*)stringForType:(NSString*)type;
@end

@interface NSLayoutAnchor : NSObject
- (id)constraintEqualToAnchor:(NSLayoutAnchor*)anchor constant:(CGFloat)c;
- (id)constraintEqualToAnchor:(NSLayoutAnchor*)anchor;
@end

@interface NSLayoutConstraint : NSObject
+ (void)activateConstraints:(NSArray*)constraints;
@end

@interface NSView (JXAppKitAnchors)
- (NSLayoutAnchor*)leadingAnchor;
- (NSLayoutAnchor*)trailingAnchor;
- (NSLayoutAnchor*)centerYAnchor;
@end

/* What tables and outlines ask their data sources and tell their delegates. */
@interface NSObject (JXAppKitTableSources)
- (NSInteger)numberOfRowsInTableView:(NSTableView*)table;
- (NSView*)tableView:(NSTableView*)table viewForTableColumn:(NSTableColumn*)column row:(NSInteger)row;
- (id)tableView:(NSTableView*)table pasteboardWriterForRow:(NSInteger)row;
- (void)tableViewSelectionDidChange:(NSNotification*)n;
- (NSInteger)outlineView:(NSOutlineView*)o numberOfChildrenOfItem:(id)item;
- (id)outlineView:(NSOutlineView*)o child:(NSInteger)index ofItem:(id)item;
- (BOOL)outlineView:(NSOutlineView*)o isItemExpandable:(id)item;
- (id)outlineView:(NSOutlineView*)o objectValueForTableColumn:(NSTableColumn*)column byItem:(id)item;
- (NSView*)outlineView:(NSOutlineView*)o viewForTableColumn:(NSTableColumn*)column item:(id)item;
- (void)outlineViewItemDidExpand:(NSNotification*)n;
- (void)outlineViewItemDidCollapse:(NSNotification*)n;
- (void)outlineViewSelectionDidChange:(NSNotification*)n;
- (id)outlineView:(NSOutlineView*)o pasteboardWriterForItem:(id)item;
- (NSUInteger)outlineView:(NSOutlineView*)o validateDrop:(id)info proposedItem:(id)item
       proposedChildIndex:(NSInteger)index;
- (BOOL)outlineView:(NSOutlineView*)o acceptDrop:(id)info item:(id)item childIndex:(NSInteger)index;
- (void)outlineView:(NSOutlineView*)o draggingSession:(id)session willBeginAtPoint:(NSPoint)p forItems:(NSArray*)items;
- (void)outlineView:(NSOutlineView*)o draggingSession:(id)session endedAtPoint:(NSPoint)p operation:(NSUInteger)op;
- (void)draggingSession:(id)session willBeginAtPoint:(NSPoint)p;
- (void)draggingSession:(id)session endedAtPoint:(NSPoint)p operation:(NSUInteger)op;
- (NSUInteger)draggingSession:(id)session sourceOperationMaskForDraggingContext:(NSInteger)context;
@end

/* ---- the native text view ----------------------------------------------------------------------- */
@class NSTextStorage, NSTextContainer, NSLayoutManager, NSUndoManager, NSParagraphStyle;
enum { NSUTF8StringEncoding = 4 };
enum { NSUnderlineStyleSingle = 1 };
/* Right and centre swap places between the architectures: right is 2 and
 * centre 1 on arm64, right 1 and centre 2 on x86_64 (Rosetta included);
 * https://developer.apple.com/documentation/appkit/nstextalignment/right. */
#if defined(__arm64__) || defined(__aarch64__)
enum { NSTextAlignmentLeft = 0, NSTextAlignmentCenter = 1, NSTextAlignmentRight = 2, NSTextAlignmentJustified = 3 };
#else
enum { NSTextAlignmentLeft = 0, NSTextAlignmentRight = 1, NSTextAlignmentCenter = 2, NSTextAlignmentJustified = 3 };
#endif
enum { NSScrollerKnobStyleDefault = 0, NSScrollerKnobStyleLight = 2 };
enum { NSEventModifierFlagShift = 1 << 17, NSEventModifierFlagOption = 1 << 19, NSEventModifierFlagCommand = 1 << 20 };
static inline NSRange NSMakeRange(NSUInteger location, NSUInteger length) {
    NSRange r = {location, length};
    return r;
}

@interface NSString (JXAppKitTextView)
- (id)initWithBytes:(const void*)bytes length:(NSUInteger)n encoding:(NSUInteger)encoding;
- (NSUInteger)lengthOfBytesUsingEncoding:(NSUInteger)encoding;
- (NSString*)substringToIndex:(NSUInteger)i;
- (NSRange)rangeOfComposedCharacterSequenceAtIndex:(NSUInteger)i;
- (NSString*)lowercaseString;
@end

@interface NSObject (JXAppKitTextView)
- (BOOL)isEqual:(id)other;
@end

@interface NSAttributedString : NSObject
- (id)initWithString:(NSString*)s attributes:(NSDictionary*)attrs;
- (NSString*)string;
- (NSUInteger)length;
- (NSDictionary*)attributesAtIndex:(NSUInteger)i effectiveRange:(NSRange*)range;
@end

@interface NSMutableAttributedString : NSAttributedString
- (void)appendAttributedString:(NSAttributedString*)s;
- (void)setAttributedString:(NSAttributedString*)s;
- (void)replaceCharactersInRange:(NSRange)range withAttributedString:(NSAttributedString*)s;
- (void)setAttributes:(NSDictionary*)attrs range:(NSRange)range;
- (void)beginEditing;
- (void)endEditing;
@end

@interface NSTextStorage : NSMutableAttributedString
- (void)addLayoutManager:(NSLayoutManager*)manager;
@end

@interface NSParagraphStyle : NSObject
- (NSInteger)alignment;
@end

@interface NSMutableParagraphStyle : NSParagraphStyle
- (void)setAlignment:(NSInteger)alignment;
@end

@interface NSUndoManager : NSObject
- (BOOL)canUndo;
- (BOOL)canRedo;
- (void)undo;
- (void)redo;
- (void)removeAllActionsWithTarget:(id)target;
- (void)removeAllActions;
@end

@interface NSResponder (JXAppKitUndo)
- (NSUndoManager*)undoManager;
@end

@interface NSLayoutManager : NSObject
- (void)addTextContainer:(NSTextContainer*)container;
- (NSTextStorage*)textStorage;
- (void)fillBackgroundRectArray:(const NSRect*)rects count:(NSUInteger)n forCharacterRange:(NSRange)range
                          color:(NSColor*)color;
@end

@interface NSTextContainer : NSObject
- (id)initWithSize:(NSSize)size;
- (void)setWidthTracksTextView:(BOOL)on;
- (void)replaceLayoutManager:(NSLayoutManager*)manager;
- (NSLayoutManager*)layoutManager;
@end

@interface NSScroller : NSView
- (void)setKnobStyle:(NSInteger)style;
@end

@interface NSScroller (JXAppKitTextView)
+ (NSInteger)preferredScrollerStyle;
@end

@interface NSScrollView (JXAppKitTextView)
- (NSScroller*)verticalScroller;
- (void)setBackgroundColor:(NSColor*)c;
@end

@interface NSFont (JXAppKitTextView)
+ (NSFont*)monospacedSystemFontOfSize:(CGFloat)size weight:(CGFloat)weight JX_AK_MACOS(10.15);
- (BOOL)isFixedPitch;
@end

@interface NSColor (JXAppKitTextView)
+ (NSColor*)textColor;
+ (NSColor*)textBackgroundColor;
+ (NSColor*)selectedTextBackgroundColor;
+ (NSColor*)unemphasizedSelectedTextBackgroundColor JX_AK_MACOS(10.14);
+ (NSColor*)selectedContentBackgroundColor JX_AK_MACOS(10.14);
+ (NSColor*)unemphasizedSelectedContentBackgroundColor JX_AK_MACOS(10.14);
- (CGFloat)redComponent;
- (CGFloat)greenComponent;
- (CGFloat)blueComponent;
@end

@interface NSEvent (JXAppKitTextView)
- (NSString*)charactersIgnoringModifiers;
@end

@interface NSWindow (JXAppKitTextView)
- (NSResponder*)firstResponder;
- (NSUndoManager*)undoManager;
@end

@interface NSTextView (JXAppKitTextView)
- (id)initWithFrame:(NSRect)frame textContainer:(NSTextContainer*)container;
- (void)setRichText:(BOOL)on;
- (void)setAllowsUndo:(BOOL)on;
- (void)setEditable:(BOOL)on;
- (void)setSelectable:(BOOL)on;
- (void)setImportsGraphics:(BOOL)on;
- (void)setUsesFontPanel:(BOOL)on;
- (void)setAutomaticQuoteSubstitutionEnabled:(BOOL)on;
- (void)setAutomaticDashSubstitutionEnabled:(BOOL)on;
- (void)setAutomaticTextReplacementEnabled:(BOOL)on;
- (void)setVerticallyResizable:(BOOL)on;
- (void)setHorizontallyResizable:(BOOL)on;
- (NSTextContainer*)textContainer;
- (NSTextStorage*)textStorage;
- (NSUndoManager*)undoManager;
- (void)setTypingAttributes:(NSDictionary*)attrs;
- (NSDictionary*)typingAttributes;
- (void)setDelegate:(id)delegate;
- (BOOL)shouldChangeTextInRange:(NSRange)range replacementString:(NSString*)s;
- (void)didChangeText;
- (NSRange)selectedRange;
- (void)setSelectedRange:(NSRange)range;
- (void)scrollRangeToVisible:(NSRange)range;
- (void)setBackgroundColor:(NSColor*)c;
- (void)setDrawsBackground:(BOOL)on;
- (void)setInsertionPointColor:(NSColor*)c;
- (NSColor*)insertionPointColor;
- (void)setSelectedTextAttributes:(NSDictionary*)attrs;
- (NSDictionary*)selectedTextAttributes;
- (void)cut:(id)sender;
- (void)copy:(id)sender;
- (void)paste:(id)sender;
- (void)selectAll:(id)sender;
- (BOOL)performKeyEquivalent:(NSEvent*)event;
@end

/* Keyboard focus. */
@interface NSResponder (JXAppKitFocus)
- (BOOL)becomeFirstResponder;
- (BOOL)resignFirstResponder;
@end

@interface NSTextView (JXAppKitFocus)
- (BOOL)isFieldEditor;
- (id)delegate;
@end

@interface NSApplication (JXAppKitFocus)
- (BOOL)isFullKeyboardAccessEnabled;
@end

/* What the text view's delegate hears. */
@interface NSObject (JXAppKitTextViewDelegate)
- (void)textDidChange:(NSNotification*)n;
- (NSUndoManager*)undoManagerForTextView:(NSTextView*)tv;
- (NSUndoManager*)windowWillReturnUndoManager:(NSWindow*)window;
- (void)textViewDidChangeSelection:(NSNotification*)n;
- (BOOL)textView:(NSTextView*)tv shouldChangeTextInRange:(NSRange)range replacementString:(NSString*)s;
@end

#ifdef JX_AK_MODEL
#define NSUnderlineStyleAttributeName jx_ak_model_views_constant(0)
#define NSParagraphStyleAttributeName jx_ak_model_views_constant(1)
#define NSBackgroundColorAttributeName jx_ak_model_views_constant(2)
NSString* jx_ak_model_views_constant(int which);
#else
extern NSString* const NSUnderlineStyleAttributeName;
extern NSString* const NSParagraphStyleAttributeName;
extern NSString* const NSBackgroundColorAttributeName;
#endif

/* ---- drag tracking and the outline's hit test --------------------------------------------------- */
@interface NSDate (JXAppKitDragTracking)
+ (id)distantFuture;
@end

@interface NSView (JXAppKitDragTracking)
- (NSView*)hitTest:(NSPoint)p;
- (NSArray*)registeredDraggedTypes;
@end

/* ---- drag and drop ------------------------------------------------------------------------------ */
@interface NSPasteboard : NSObject
- (NSString*)stringForType:(NSString*)type;
- (NSArray*)readObjectsForClasses:(NSArray*)classes options:(NSDictionary*)options;
@end

/* What AppKit hands a drop target (the NSDraggingInfo protocol). */
@interface NSObject (JXAppKitDragging)
- (NSPasteboard*)draggingPasteboard;
- (NSPoint)draggingLocation;
@end

@interface NSURL (JXAppKitDragging)
- (BOOL)isFileURL;
- (const char*)fileSystemRepresentation;
@end

@interface NSNumber (JXAppKitDragging)
+ (id)numberWithBool:(BOOL)v;
@end

@interface NSColor (JXAppKitDragging)
+ (NSColor*)clearColor;
+ (NSColor*)colorWithCalibratedRed:(CGFloat)r green:(CGFloat)g blue:(CGFloat)b alpha:(CGFloat)a;
- (void)set;
@end

@interface NSBezierPath (JXAppKitDragging)
+ (NSBezierPath*)bezierPathWithRect:(NSRect)rect;
+ (NSBezierPath*)bezierPathWithOvalInRect:(NSRect)rect;
@end

@interface NSView (JXAppKitDragging)
- (NSRect)convertRect:(NSRect)rect toView:(NSView*)view;
@end

@interface NSWindow (JXAppKitDragging)
- (NSRect)convertRectToScreen:(NSRect)rect;
- (void)setOpaque:(BOOL)on;
- (void)setBackgroundColor:(NSColor*)color;
- (void)setIgnoresMouseEvents:(BOOL)on;
- (void)setHasShadow:(BOOL)on;
- (void)setFrame:(NSRect)frame display:(BOOL)display;
- (void)addChildWindow:(NSWindow*)child ordered:(NSInteger)place;
- (void)removeChildWindow:(NSWindow*)child;
- (NSWindow*)parentWindow;
- (void)orderFront:(id)sender;
@end

#ifdef JX_AK_MODEL
#define NSPasteboardURLReadingFileURLsOnlyKey jx_ak_model_services_constant(1)
#else
extern NSString* const NSPasteboardURLReadingFileURLsOnlyKey;
#endif

#endif
