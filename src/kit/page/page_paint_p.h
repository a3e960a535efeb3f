#pragma once

// What the page kit's painting parts share: the rounded box, the scale, the
// app's text styles and the one-line text helpers.

#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStyle>

#include "kit/text/line_paint.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"
