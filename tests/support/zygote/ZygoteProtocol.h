/* What the test launcher and the suites' pre-loaded servers say to each
 * other, shared by the C launcher and the C++ test main.
 *
 * A test program built with the sanitizers spends a third of a second
 * before main() relocating its libraries and registering their globals, and
 * CTest starts one program per test. A server of each program (the program
 * itself, started once and held before main's work) forks a child per test
 * instead: the child is the process the test would have had, with the
 * launcher's arguments, environment, folder and standard streams.
 *
 * Request: one SOCK_SEQPACKET message, the three standard streams attached
 * (SCM_RIGHTS), of VRO_ZYGOTE_MAGIC, then uint32 argument count, uint32
 * environment count, then the working folder, the arguments and the
 * environment, each ending in a zero byte.
 * Answers: struct vro_zygote_answer, 'P' with the child's id once it runs,
 * then 'X' with its wait status when it has ended. */
#ifndef VRO_TESTS_ZYGOTE_PROTOCOL_H
#define VRO_TESTS_ZYGOTE_PROTOCOL_H

#include <stdint.h>

#define VRO_ZYGOTE_MAGIC "VROZ1"
#define VRO_ZYGOTE_MAGIC_SIZE 6
/* Larger requests run the program directly. */
#define VRO_ZYGOTE_MAX_REQUEST (160 * 1024)
/* The environment variable that makes a test program serve, holding its
 * socket's abstract name. */
#define VRO_ZYGOTE_SERVE_ENV "VRO_TEST_ZYGOTE_SERVE"
/* A server with no test running exits after this long. */
#define VRO_ZYGOTE_IDLE_MS 4000

struct vro_zygote_answer {
    char kind; /* 'P' running, value = process id; 'X' ended, value = wait status */
    char pad[3];
    int32_t value;
};

#endif
