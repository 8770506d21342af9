#pragma once

// What goes wrong with an answer, in the tests that try a transfer against
// each: the server's misdeeds (TestHttpReply has one switch for each) and a
// connection that is never made. Each test takes the faults it tries and
// sets them up in its own terms (how far into the body, which body).
enum class Fault {
    none,                 // a whole answer as the route gives it
    closeMidBody,         // the connection closed partway through the body
    closeWithoutAnswer,   // the connection closed before any answer
    neverAnswer,          // the request taken, and nothing ever sent back
    stallBeforeBody,      // the head sent, then silence
    stallMidBody,         // part of the body sent, then silence
    stallAfterAGoodStart, // several KiB of the body at once, then silence
    connectionNeverMade,  // no server ever takes the connection
    endlessPage,          // a body that never ends
    compressionBomb,      // a small compressed body that inflates past any ratio
    barelyCompressedPage, // a compressed body that inflates past the page limit, not past the ratio
};
