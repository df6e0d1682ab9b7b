#pragma once

#include "logview/LogLineSource.h"
#include "platform/LineBounds.h"

// The box of one line drawn by the log view's last frame.
using LineXYBounds = LineBounds<LogLine>;
