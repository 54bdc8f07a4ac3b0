#pragma once
#include "low/a.h"
#include "mid/m.h"
