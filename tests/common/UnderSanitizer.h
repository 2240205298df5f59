#pragma once
// QEL_UNDER_SANITIZER is defined in builds with the address or thread
// sanitizer, under either compiler: their allocator, shadow memory and
// address space are not the C library's, so tests of those skip there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QEL_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QEL_UNDER_SANITIZER 1
#endif
#endif
