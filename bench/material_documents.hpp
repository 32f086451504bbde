/*
 * Assembles two JSON texts, each from a fixed set of opening nodes, a generated chain of
 * arithmetic and a closing Output node. Every chain node takes the id of the one before it as an
 * input, so the Output depends on the whole chain. Links and sources name only earlier entries of
 * the list. The functions share no state and give the same text on each call. The read benchmarks
 * first require a read without issues, so an edit has to keep both texts valid.
 */
#pragma once
// The benchmark materials: a 64-node document of every kind of socket value, and a realistic
// 64-node material. Both read without issues against the test bundle.
#include <string>
#include <vector>

namespace brisklume::bench {

// 64 nodes: a chain of arithmetic over patterns and textures, ending in one output.
inline std::string material_document() {
  std::vector<std::string> nodes = {
      R"({"id":"uv","type":"TagUV"})",
      R"({"id":"tone","type":"Slot","set":{"slot":"glow[3]"}})",
      R"({"id":"grad","type":"Gradient","in":{"to":[1,1]}})",
      R"({"id":"noise","type":"Noise","in":{"p":"uv"},"set":{"seed":7,"period":[8,8]}})",
      R"({"id":"tex","type":"BundleTexture","set":{"texture":"stars"}})",
      R"({"id":"shift","type":"SampleAt","in":{"offset":[1,0]},"set":{"source":"tex"}})",
  };
  const char* const kinds[] = {"add", "mul", "mix", "max", "smoothstep", "sub"};
  std::string previous = "noise";
  // The bound is on the node count, not on i: six opening nodes leave room for 57 more, n0 to n56,
  // and the Output makes 64. Another opening node shortens the chain but keeps the total.
  for (int i = 0; nodes.size() < 63; ++i) {
    std::string id = "n";
    id += std::to_string(i);
    const std::string kind = kinds[i % 6];
    // In the last branch i % 4 == 0 links to shift. Such an i is even, and mix and smoothstep take
    // the other even cases, so only n0, n12, n24, n36 and n48 get the link.
    std::string in;
    // Raw literals stop just after an opening JSON quote and resume with the closing one, so
    // previous lands inside a string and reads as a link, while 0.5 stays a bare number.
    if (kind == "mix") {
      in = R"({"a":")" + previous + R"(","b":"grad","t":0.25})";
    } else if (kind == "smoothstep") {
      in = R"({"edge0":0,"edge1":[1,1,1,1],"x":")" + previous + R"("})";
    } else {
      in = R"({"a":")" + previous + R"(","b":)" + (i % 4 == 0 ? R"("shift")" : "0.5") + "}";
    }
    nodes.push_back(R"({"id":")" + id + R"(","type":")" + kind + R"(","in":)" + in + "}");
    previous = id;
  }
  nodes.push_back(R"({"id":"out","type":"Output","in":{"color":")" + previous +
                  R"(","coverage":1}})");
  std::string out = R"({"resolution":"pixel","margins":[1,1,1,1],"toneHint":["accent[2]"],)"
                    R"("nodes":[)";
  for (std::size_t i = 0; i < nodes.size(); ++i) out += (i ? "," : "") + nodes[i];
  return out + "]}";
}

// A realistic material of 64 nodes: noise and fbm over the tag's uv, two textures, a shifted
// sample, a repeat over its index, an expression, a parameter, a palette cycle, and a chain of
// arithmetic mixing them into a colour.
inline std::string realistic_document() {
  std::vector<std::string> nodes = {
      R"({"id":"uv","type":"TagUV"})",
      R"({"id":"n","type":"Noise","in":{"p":"uv"},"set":{"seed":7,"period":[8,8]}})",
      R"({"id":"fb","type":"Fbm","in":{"p":"uv"},"set":{"seed":3,"octaves":3}})",
      R"({"id":"tex","type":"BundleTexture","in":{"uv":"uv"},"set":{"texture":"stars"}})",
      R"({"id":"van","type":"VanillaTexture","set":{"texture":"glint"}})",
      R"({"id":"sh","type":"SampleAt","in":{"offset":[1,0]},"set":{"source":"n"}})",
      R"({"id":"i","type":"RepeatIndex"})",
      R"({"id":"rk","type":"mul","in":{"a":"i","b":0.25}})",
      R"({"id":"rn","type":"add","in":{"a":"rk","b":"n"}})",
      R"({"id":"r","type":"Repeat","set":{"source":"rn","count":3,"reduce":"sum"}})",
      R"({"id":"e","type":"Expr","set":{"expr":"math.sin(q.frame * 3) * 0.5 + 0.5"}})",
      R"({"id":"p","type":"Param","set":{"name":"speed"}})",
      R"({"id":"f","type":"Frame"})",
      R"({"id":"m","type":"mod","in":{"a":"f","b":24}})",
      R"({"id":"cyc","type":"Cycle","in":{"index":"m"},"set":{"slot":"glow"}})",
      R"({"id":"cw","type":"Component","in":{"v":"tex"},"set":{"component":"w"}})",
  };
  const char* const kinds[] = {"add", "mul", "max", "min", "sub", "smoothstep"};
  // Seven partners against six kinds give 42 different pairs before one repeats, which happens
  // only at the last chain node, c42.
  const char* const others[] = {"sh", "fb", "r", "e", "p", "m", "cw"};
  std::string previous = "n";
  // Sixteen opening nodes and 43 chain nodes make 59, leaving room for exactly the five pushed
  // after the loop. Another closing node needs a lower bound here.
  for (int i = 0; nodes.size() < 59; ++i) {
    std::string id = "c";
    id += std::to_string(i);
    const std::string kind = kinds[i % 6];
    const std::string other = others[i % 7];
    std::string in;
    if (kind == "smoothstep") {
      in = R"({"edge0":0,"edge1":")" + other + R"(","x":")" + previous + R"("})";
    } else {
      in = R"({"a":")" + previous + R"(","b":")" + other + R"("})";
    }
    nodes.push_back(R"({"id":")" + id + R"(","type":")" + kind + R"(","in":)" + in + "}");
    previous = id;
  }
  nodes.push_back(R"({"id":"h","type":"Hsv","in":{"h":")" + previous + R"(","s":"e"}})");
  nodes.push_back(R"({"id":"l","type":"Lighten","in":{"color":"h","amount":"cw"}})");
  nodes.push_back(R"({"id":"al","type":"Alpha","in":{"color":"cyc","alpha":"cw"}})");
  nodes.push_back(R"({"id":"mx","type":"mix","in":{"a":"l","b":"al","t":"van"}})");
  nodes.push_back(R"({"id":"out","type":"Output","in":{"color":"mx","coverage":"cw"}})");
  std::string out = R"({"resolution":"pixel","toneHint":["accent[1]"],"nodes":[)";
  for (std::size_t i = 0; i < nodes.size(); ++i) out += (i ? "," : "") + nodes[i];
  return out + "]}";
}

}  // namespace brisklume::bench
