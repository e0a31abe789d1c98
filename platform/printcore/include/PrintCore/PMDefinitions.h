/* The printing system's rectangle and resolution value types. */
#ifndef TRV_PRINTCORE_PMDEFINITIONS_H
#define TRV_PRINTCORE_PMDEFINITIONS_H

typedef struct {
  double top;
  double left;
  double bottom;
  double right;
} PMRect;

typedef struct {
  double hRes;
  double vRes;
} PMResolution;

#endif
