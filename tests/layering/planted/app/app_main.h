#pragma once
#include "features/alpha/alpha_model.h"
