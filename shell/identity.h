// The engine's name and version, as the build gives them.
#pragma once

// The name interfaces show ("Quorvane 5.2.2 Wv"): the version and the build line's suffix.
extern const char* const ENGINE_NAME;
// The version alone ("5.2.2").
extern const char* const ENGINE_VERSION;
