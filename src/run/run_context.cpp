#include "run/run_context.h"

#include <exception>
#include <stdexcept>
#include <utility>

std::shared_ptr<const RunContext> RunContext::open(std::string root, const std::optional<std::string> &pageAddress,
                                                   std::shared_ptr<BodyLogBudget> logBudget)
{
    auto context = std::make_shared<RunContext>();
    context->root = std::move(root);
    try {
        context->page = HttpAddress::parse(pageAddress.value_or(std::string()));
    } catch (const std::invalid_argument &) {
        // Every asset then fails with nothing to resolve it against.
    }
    try {
        context->rootFolder = FolderHandle::open(context->root);
    } catch (const std::exception &error) {
        context->rootFailure = error.what(); // each asset then fails with it
    }
    context->cancellation = Cancellation::make();
    context->logBudget = std::move(logBudget);
    context->sweep = std::make_shared<PartFileSweep>();
    return context;
}
