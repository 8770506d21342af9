#include "run/asset_outcome.h"

#include <utility>

AssetOutcome AssetOutcome::succeeded(std::string target)
{
    return {ContentStatus::success, {}, std::move(target)};
}

AssetOutcome AssetOutcome::failed(std::string target, std::string reason)
{
    return {ContentStatus::error, std::move(reason), std::move(target)};
}
