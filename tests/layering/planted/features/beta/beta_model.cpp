#include "features/alpha/alpha_format.h"
#include "features/beta/beta_model.h"
