/*
 * Derives success from failure alone; indexWritten and pageAddress play no part.
 */
#include "capture/capture_result.h"

bool CaptureResult::succeeded() const
{
    return !failure.has_value();
}
