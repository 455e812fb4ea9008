#pragma once

// Crash and event reporting with the calls of the usual native error-tracking
// client, implemented in process: a signal handler writes a JSON report with
// async-signal-safe calls only and re-raises the signal, and a background
// thread sends reports and events to the host of the configured DSN, crash
// reports at the next start. No GUI dependency, so console programs link it.
//
// Ownership follows the usual client: functions that take a sentry_value_t
// to attach or capture take over its reference.

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum sentry_level_e {
    SENTRY_LEVEL_DEBUG = -1,
    SENTRY_LEVEL_INFO = 0,
    SENTRY_LEVEL_WARNING = 1,
    SENTRY_LEVEL_ERROR = 2,
    SENTRY_LEVEL_FATAL = 3,
} sentry_level_t;

// A reference-counted JSON-like value; a null handle is the null value.
typedef struct sentry_value_s
{
    void *_node;
} sentry_value_t;

typedef struct sentry_uuid_s
{
    char bytes[16];
} sentry_uuid_t;

typedef struct sentry_options_s sentry_options_t;

typedef void (*sentry_logger_function_t)(sentry_level_t level, const char *message, va_list args, void *userdata);

sentry_value_t sentry_value_new_null(void);
sentry_value_t sentry_value_new_bool(int value);
sentry_value_t sentry_value_new_int32(int32_t value);
sentry_value_t sentry_value_new_double(double value);
sentry_value_t sentry_value_new_string(const char *value);
sentry_value_t sentry_value_new_list(void);
sentry_value_t sentry_value_new_object(void);
void sentry_value_incref(sentry_value_t value);
void sentry_value_decref(sentry_value_t value);
int sentry_value_is_null(sentry_value_t value);
// Takes over v's reference; non-zero when value is not an object.
int sentry_value_set_by_key(sentry_value_t value, const char *key, sentry_value_t v);
// Takes over v's reference; non-zero when value is not a list.
int sentry_value_append(sentry_value_t value, sentry_value_t v);
// Borrowed: the null value when missing.
sentry_value_t sentry_value_get_by_key(sentry_value_t value, const char *key);
// The text of a string value; "" for any other value.
const char *sentry_value_as_string(sentry_value_t value);
// Compact JSON; release with sentry_free.
char *sentry_value_to_json(sentry_value_t value);
void sentry_free(void *ptr);

sentry_value_t sentry_value_new_message_event(sentry_level_t level, const char *logger, const char *text);
sentry_value_t sentry_value_new_breadcrumb(const char *type, const char *message);
// ips innermost first, as a stack walk yields them.
void sentry_event_value_add_stacktrace(sentry_value_t event, void **ips, size_t len);

sentry_options_t *sentry_options_new(void);
void sentry_options_free(sentry_options_t *options);
void sentry_options_set_dsn(sentry_options_t *options, const char *dsn);
void sentry_options_set_release(sentry_options_t *options, const char *release);
void sentry_options_set_environment(sentry_options_t *options, const char *environment);
// Reports waiting to be sent live in this folder's "pending" subfolder.
void sentry_options_set_database_path(sentry_options_t *options, const char *path);
void sentry_options_set_debug(sentry_options_t *options, int debug);
void sentry_options_set_logger(sentry_options_t *options, sentry_logger_function_t func, void *userdata);
// At most 100; the crash handler's ring is preallocated at that size.
void sentry_options_set_max_breadcrumbs(sentry_options_t *options, size_t max_breadcrumbs);

// Takes over the options. 0 on success. Without a usable DSN, crash reports
// are still written but nothing is sent.
int sentry_init(sentry_options_t *options);
// Waits up to 2 s for a send in progress, uninstalls the handler. 0 on success.
int sentry_close(void);

void sentry_add_breadcrumb(sentry_value_t breadcrumb);
void sentry_set_tag(const char *key, const char *value);
void sentry_remove_tag(const char *key);
// Stores the event (with scope, release and breadcrumbs) and queues it for
// sending; a nil id when reporting is not running.
sentry_uuid_t sentry_capture_event(sentry_value_t event);

int sentry_uuid_is_nil(const sentry_uuid_t *uuid);
// 36 characters and a terminating zero.
void sentry_uuid_as_string(const sentry_uuid_t *uuid, char str[37]);

#ifdef __cplusplus
}
#endif
