/*
 * Judges a capture by its failure text alone, whatever the listing or indexWritten hold.
 */
#include "ui/screens/home/capture_result.h"

bool CaptureResult::succeeded() const
{
    return !failure.has_value();
}
