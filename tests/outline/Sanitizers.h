// KARMOLA_TEST_ASAN is defined in a build with AddressSanitizer, whose own
// heap and reserved address space some tests of memory cannot run beside.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KARMOLA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KARMOLA_TEST_ASAN 1
#endif
#endif
