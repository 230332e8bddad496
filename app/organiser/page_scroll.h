#pragma once
// The organiser's pages scroll as every page does.
#include "app/ui/page_scroll.h"
