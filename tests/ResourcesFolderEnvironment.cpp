#include "platform/SpecialFolder.h"

#include <gtest/gtest.h>

namespace {

// The tests read the pages of the resources folder where the build puts them for the app.
class ResourcesFolderEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { SpecialFolder::setResources(QStringLiteral(SKELVANE_RESOURCES_DIR)); }
};

const ::testing::Environment* const kResourcesFolder =
    ::testing::AddGlobalTestEnvironment(new ResourcesFolderEnvironment);

} // namespace
