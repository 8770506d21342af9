#pragma once

// Holds back the lines that the developer log writes to standard error while
// it lives, and writes them in one go when it ends, so that a block of lines
// (the request log's output for one hook) leaves together and unbroken. Past
// 64 KiB the lines held so far go out at once, so a large body printed inside
// a batch costs no more memory than that. Batches nest: the lines leave when
// the outermost ends. Lines kept for a sink other than the default are not
// held. One thread, as the log itself; defined beside the log
// (developer_log.cpp), whose held lines only that file sees.
class DeveloperLogBatch {
public:
    DeveloperLogBatch();
    ~DeveloperLogBatch();
    DeveloperLogBatch(const DeveloperLogBatch &) = delete;
    DeveloperLogBatch &operator=(const DeveloperLogBatch &) = delete;
};
