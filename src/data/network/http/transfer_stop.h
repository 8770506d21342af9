#pragma once

// Why a transfer ended before libcurl was done with it.
enum class TransferStop {
    none,
    bodyTooLarge, // the body passed BodyRules::memoryLimit
    bodyCut,      // a refused body reached BodyRules::refusedLimit; what came is kept
    redirectBodyLeft, // a skipped redirect body was longer than is worth reading; the answer is complete
    outOfMemory,  // memory for the body could not be had
    fileFailed,   // the part file could not be opened or written
    stalled,      // no byte arrived for the stall time-out
    tooSlow,      // fewer bytes than HttpLimits::minBytesPerStallTimeout came in a stall time-out
    inflated,     // the decoded body grew past HttpLimits' inflation bound
    headersTooLarge, // the header lines passed HttpLimits::maxHeaderBytes
    cancelled,    // stopped by CurlMulti::stop
};
