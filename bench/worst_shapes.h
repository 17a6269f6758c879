#pragma once
// The shapes of input that cost the most memory or time per input byte, built to
// a size: the memory bound is measured on them (bench/memory_shapes.sh) and
// checked at small sizes in the tests.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace shapes {

struct Shape {
    const char* name;
    const char* description;  // as the README's table names it
    const char* options;      // the command-line options it is measured with, or ""
};

const std::vector<Shape>& worstShapes();

// The file of that shape, about bytes long; empty for an unknown name.
std::vector<std::uint8_t> buildShape(const std::string& name, std::size_t bytes);

}  // namespace shapes
