package org.corvinel.brisklume;

/** Natives of a Molang evaluation state bound to one environment, as the host declares them. */
final class MolangRuntime {
  static { System.loadLibrary("brisklume_ffi"); }

  private MolangRuntime() {}

  static native long nCreate(long envHandle, long seed);

  static native void nFree(long handle);

  static native int nEvaluate(long handle, int[] programs, int count, float[] queries, double time,
      float[] out, boolean[] aborted);

  static native int nInitialize(long handle, int[] programs, int count);

  static native void nReset(long handle);

  static native void nSetVariable(long handle, int index, float value);

  static native float nVariable(long handle, int index);
}
