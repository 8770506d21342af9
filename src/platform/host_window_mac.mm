#include "platform/host_window_mac.h"

#import <AppKit/AppKit.h>

#include <QWidget>

namespace MacTitleBar {

void extendContentUnder(QWidget *window)
{
    // A top-level widget's native id on macOS is the NSView Qt draws into;
    // the NSWindow holding it is that view's window.
    NSView *view = (__bridge NSView *)reinterpret_cast<void *>(window->winId());
    NSWindow *nativeWindow = view.window;
    if (nativeWindow == nil) return;
    nativeWindow.titlebarAppearsTransparent = YES;
    nativeWindow.titleVisibility = NSWindowTitleHidden;
    nativeWindow.styleMask |= NSWindowStyleMaskFullSizeContentView;
}

} // namespace MacTitleBar
