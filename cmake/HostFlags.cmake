# How host C++ is compiled in every build that has some: C++20 and the warnings
# of host code, with repository-relative file names.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(VOREL_HOST_FLAGS -Wall -Wextra -Werror -fmacro-prefix-map=${VOREL_SOURCE_ROOT}/=)
