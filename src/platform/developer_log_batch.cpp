/*
 * Ties a hold on the log's lines to a scope, exceptions included.
 */
#include "platform/developer_log_batch.h"

#include "platform/developer_log.h"

DeveloperLogBatch::DeveloperLogBatch()
{
    DeveloperLog::holdLines();
}

DeveloperLogBatch::~DeveloperLogBatch()
{
    DeveloperLog::releaseLines();
}
