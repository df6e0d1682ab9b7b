#pragma once

#include "logfile/LineDescriptor.h"
#include "platform/LineBounds.h"

#include <memory>

// The box of one display sub-line drawn by the results viewer's last frame, with the result line
// drawn in it.
using DynamicDataViewerLineXYBounds = LineBounds<std::shared_ptr<LineDescriptor>>;
