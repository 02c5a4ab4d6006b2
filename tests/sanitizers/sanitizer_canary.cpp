// A program with one deliberate fault per argument, built only in sanitized
// trees: the suite proves with it that a fault in this project's own code is
// reported, ends the process with the sanitizers' exit status and is not
// hidden by the suppressions of third-party libraries.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

volatile int sink;

int leak()
{
    int* lost = new int[16];
    lost[0] = 1;
    sink = lost[0];
    lost = nullptr;
    return 0;
}

int overflow(int index)
{
    int* block = new int[4];
    block[index] = 1; // index 4: one past the end
    sink = block[0];
    delete[] block;
    return 0;
}

int signedOverflow(int start)
{
    int value = start;
    value += 1; // start is INT_MAX
    sink = value;
    return 0;
}

int race()
{
    int shared = 0;
    std::thread other([&shared] { shared += 1; });
    shared += 2;
    other.join();
    sink = shared;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    if (!std::strcmp(argv[1], "clean"))
        return 0;
    if (!std::strcmp(argv[1], "leak"))
        return leak();
    if (!std::strcmp(argv[1], "overflow"))
        return overflow(std::atoi("4"));
    if (!std::strcmp(argv[1], "signed-overflow"))
        return signedOverflow(std::atoi("2147483647"));
    if (!std::strcmp(argv[1], "race"))
        return race();
    return 2;
}
