/*
 * Pairs each DeveloperLog::holdLines with one releaseLines through an object's lifetime.
 */
#include "platform/log/developer_log_batch.h"

#include "platform/log/developer_log.h"

DeveloperLogBatch::DeveloperLogBatch()
{
    DeveloperLog::holdLines();
}

DeveloperLogBatch::~DeveloperLogBatch()
{
    DeveloperLog::releaseLines();
}
