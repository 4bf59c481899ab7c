#pragma once

#include <new>
#include <stdexcept>
#include <string>

namespace zarvel::sheet {

// Memory ran out during a step of a command: "Out of memory while " and the step, in words.
class OutOfMemory : public std::runtime_error {
public:
    explicit OutOfMemory(const std::string& step) : std::runtime_error("Out of memory while " + step) {}
};

// Runs `work` and gives back what it returns; a std::bad_alloc in it becomes OutOfMemory
// naming `step` ("composing the sheet"). A step named inside `work` stays the one told.
template <class Work>
decltype(auto) duringStep(const std::string& step, Work&& work)
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        throw OutOfMemory(step);
    }
}

} // namespace zarvel::sheet
