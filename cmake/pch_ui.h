#pragma once
#ifdef __cplusplus
#include "pch_core.h"
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#endif
