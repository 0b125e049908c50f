// KARDIMO_CONTROLS_EXPORT marks what the controls library gives the program, the designer plugin and the tests.
#pragma once

#include <QtCore/qglobal.h>

// The library is built with KARDIMO_CONTROLS_LIBRARY defined; whoever links it imports.
#if defined(KARDIMO_CONTROLS_LIBRARY)
#define KARDIMO_CONTROLS_EXPORT Q_DECL_EXPORT
#else
#define KARDIMO_CONTROLS_EXPORT Q_DECL_IMPORT
#endif
