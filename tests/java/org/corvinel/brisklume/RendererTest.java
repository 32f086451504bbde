package org.corvinel.brisklume;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;

import org.junit.jupiter.api.Test;

class RendererTest {
  @Test
  void aNewRendererHasAnEmptyErrorText() {
    long first = Renderer.nCreate();
    long second = Renderer.nCreate();
    try {
      assertNotEquals(0L, first);
      assertNotEquals(first, second);
      assertEquals("", Renderer.nError(first));
      assertEquals("", Renderer.nError(second));
    } finally {
      Renderer.nFree(first);
      Renderer.nFree(second);
    }
  }

  @Test
  void freeingTheNullHandleDoesNothing() {
    // A close() run twice hands the cleared handle back.
    Renderer.nFree(0L);
    Renderer.nFree(0L);
  }
}
