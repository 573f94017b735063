#pragma once
#include "core/net/other.h"
#include "features/alpha/alpha_model.h"
