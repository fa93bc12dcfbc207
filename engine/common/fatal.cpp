/*
 * Each stop parses its layout once into a function-local static; FATAL(message) pauses via the
 * template, stop_no_variance throws without pausing.
 */
#include "engine/common/fatal.h"

namespace orv::engine {

void FATAL(std::string_view message) {
    static const rt::Format layout = rt::parse_format("(T30,A,/,/)");
    FATAL(layout, message);
}

void stop_no_variance(int variable) {
    static const rt::Format layout = rt::parse_format("(T30,A21,I4,A16,///)");
    rt::write(LUCON, layout, "FATAL ERROR: VARIABLE", variable, " HAS NO VARIANCE");
    throw rt::Stop{"", 1};
}

}  // namespace orv::engine
