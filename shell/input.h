// Standard input as the protocols see it during a search.
#pragma once

// Whether a line is ready on stdin, without reading it; a failed test counts as ready.
bool line_ready();
