/*
 * Exercises the adjacency list graph, the searches that run on it and the filtered view over it.
 * Small graphs are built from pairs of vertex indices, and results are turned back into indices,
 * so expectations can be written as plain numbers instead of pointers. Vertices and edges belong
 * to the graph that handed them out and are refused by another one. A view keeps vertices of its
 * own for part of an underlying graph and passes changes on to it, so that graph has to exist
 * before the view and outlive it.
 */
#include <jobsettings/AAdjacencyListGraph.h>
#include <jobsettings/AFilterGraph.h>
#include <trvutils/AQVException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace trv = com_trv_cups_disc_printer_util_1_0_0;
using trv::AAdjacencyListGraph;
using trv::AFilterGraph;
using trv::AGraph;
using trv::AGraphVertex;

namespace {

using Edges = std::vector<std::pair<int, int>>;
using Indices = std::vector<std::uint64_t>;
using Forest = std::vector<Indices>;

// Vertices count from 1, and edges are added in list order, so in a directed graph the first pair
// becomes edge 1, the second edge 2. An undirected graph uses two indices for each pair. A
// repeated pair throws unless a multigraph is asked for.
AAdjacencyListGraph MakeGraph(int count, Edges const& edges, bool directed = true, bool multigraph = false)
{
    AAdjacencyListGraph graph(count, directed, multigraph);
    for (auto [from, to] : edges) {
        graph.AddEdge(graph.GetVertex(from), graph.GetVertex(to));
    }
    return graph;
}

// Keeps the order of the list, since most callers check exactly that.
Indices IndicesOf(std::vector<AGraphVertex*> const& vertices)
{
    Indices indices;
    for (AGraphVertex* vertex : vertices) {
        indices.push_back(vertex->GetIndex());
    }
    return indices;
}

// Does the same for a list of lists; the order of the trees and the order inside each tree are
// both kept.
Forest IndicesOf(std::vector<std::vector<AGraphVertex*>> const& forest)
{
    Forest result;
    for (auto const& tree : forest) {
        result.push_back(IndicesOf(tree));
    }
    return result;
}

// Every edge of the graph leads from an earlier to a later vertex of `order`.
bool RespectsEdges(AGraph const& graph, Indices const& order)
{
    for (AGraphVertex const* vertex : graph.GetVertices()) {
        for (auto* edge : vertex->GetOutEdges()) {
            // The positions in the order are compared, not the indices: for the order 3, 1 and an
            // edge from 3 to 1 the positions are 0 and 1, which is fine although the index falls.
            auto from = std::find(order.begin(), order.end(), edge->GetSource()->GetIndex());
            auto to = std::find(order.begin(), order.end(), edge->GetTarget()->GetIndex());
            // Equality fails as well, so a self-loop never passes. A graph with any cycle cannot
            // pass either, as one of its edges has to lead backwards.
            if (from >= to) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

TEST(AdjacencyListGraph, IndicesCountFromOneAndAreNeverReused)
{
    AAdjacencyListGraph graph(3, true, false);
    EXPECT_EQ(IndicesOf(graph.GetVertices()), (Indices{1, 2, 3}));
    // Zero is not a valid index, and looking it up throws instead of answering null.
    EXPECT_THROW(graph.GetVertex(0), trv::AQVNotFoundException);
    graph.AddEdge(graph.GetVertex(1), graph.GetVertex(2));
    graph.AddEdge(graph.GetVertex(2), graph.GetVertex(3));
    // Vertex 2 is the target of edge 1 and the source of edge 2, so removing it has to clean up on
    // both sides.
    graph.RemoveVertex(graph.GetVertex(2));
    // The next index is 4 and not the freed 2, so an index kept from before the removal cannot
    // come to mean another vertex. The count is 3 again, for vertices 1, 3 and 4.
    EXPECT_EQ(graph.AddVertex()->GetIndex(), 4u);
    EXPECT_EQ(graph.GetVertexCount(), 3u);
    // Both edges of vertex 2 went with it.
    EXPECT_THROW(graph.GetEdge(1), trv::AQVNotFoundException);
    EXPECT_THROW(graph.GetEdge(2), trv::AQVNotFoundException);
    // The neighbours must drop the edges from their own sets too, or they would be left pointing
    // at edges that are gone.
    EXPECT_TRUE(graph.GetVertex(1)->GetOutEdges().empty());
    EXPECT_TRUE(graph.GetVertex(3)->GetInEdges().empty());
}

TEST(AdjacencyListGraph, EdgeSetsFollowTheIndicesNotTheAddresses)
{
    // Edges laid out at rising addresses with falling indices.
    AAdjacencyListGraph graph(2, true, true);
    std::vector<trv::AAdjacencyListGraphEdge> edges;
    // The set below stores pointers into this vector, so the vector must not grow once they are
    // taken. Its elements lie side by side, which puts index 8 at the lowest address and index 1
    // at the highest.
    edges.reserve(8);
    for (std::uint64_t index = 8; index > 0; --index) {
        // These edges are constructed directly and not through AddEdge, so the graph does not know
        // them; it only lends its two vertices as ends.
        edges.emplace_back(index, graph.GetVertex(1), graph.GetVertex(2));
    }
    trv::AGraphEdgeSet set;
    for (auto& edge : edges) {
        set.insert(&edge);
    }
    Indices order;
    for (auto* edge : set) {
        order.push_back(edge->GetIndex());
    }
    // A set ordered by pointer would give 8 down to 1 here. Ordering by index makes walks over
    // edges come out the same in every run.
    EXPECT_EQ(order, (Indices{1, 2, 3, 4, 5, 6, 7, 8}));

    // Made undirected, the mirrored edges take new indices in the order of
    // the edges they mirror.
    AAdjacencyListGraph chain = MakeGraph(4, {{3, 4}, {1, 2}, {2, 3}});
    // The edges are 1 (3 to 4), 2 (1 to 2) and 3 (2 to 3). Their mirrors become 4 (4 to 3), 5 (2
    // to 1) and 6 (3 to 2), hence the sources 4, 2 and 3 below.
    chain.MakeUndirected(false);
    EXPECT_EQ(chain.GetEdge(4)->GetSource()->GetIndex(), 4u);
    EXPECT_EQ(chain.GetEdge(5)->GetSource()->GetIndex(), 2u);
    EXPECT_EQ(chain.GetEdge(6)->GetSource()->GetIndex(), 3u);
}

TEST(AdjacencyListGraph, EdgesInSingleGraphsMultigraphsAndUndirectedGraphs)
{
    AAdjacencyListGraph single(2, true, false);
    AGraphVertex* a = single.GetVertex(1);
    AGraphVertex* b = single.GetVertex(2);
    single.AddEdge(a, b);
    // A single graph takes one edge per direction between two vertices; a second one is an error
    // and not silently ignored.
    EXPECT_THROW(single.AddEdge(a, b), trv::AQVBadParameterException);
    EXPECT_TRUE(single.HasEdge(a, b));
    EXPECT_FALSE(single.HasEdge(b, a));
    // Asking about a null vertex is allowed and answers false, while adding an edge to null throws
    // further down.
    EXPECT_FALSE(single.HasEdge(nullptr, b));
    EXPECT_EQ(single.GetEdgeBetween(a, b)->GetIndex(), 1u);
    EXPECT_THROW(single.GetEdgeBetween(b, a), trv::AQVNotFoundException);
    // Two different outcomes to keep apart: a null vertex gives null, but two real vertices
    // without an edge between them throw, as on the line before.
    EXPECT_EQ(single.GetEdgeBetween(nullptr, a), nullptr);
    EXPECT_THROW(single.RemoveEdge(b, a), trv::AQVBadParameterException);
    EXPECT_THROW(single.AddEdge(a, nullptr), trv::AQVBadParameterException);

    AAdjacencyListGraph multi(2, true, true);
    multi.AddEdge(multi.GetVertex(1), multi.GetVertex(2));
    multi.AddEdge(multi.GetVertex(1), multi.GetVertex(2));
    // Both parallel edges are kept, although they join the same two vertices.
    EXPECT_EQ(multi.GetVertex(1)->GetOutEdges().size(), 2u);
    // Removing one of two parallel edges keeps the other reachable.
    multi.RemoveEdge(multi.GetVertex(1), multi.GetVertex(2));
    EXPECT_TRUE(multi.HasEdge(multi.GetVertex(1), multi.GetVertex(2)));

    AAdjacencyListGraph undirected(2, false, false);
    // One call stores two edges in an undirected graph: edge 1 from 1 to 2 and edge 2 back from 2
    // to 1.
    undirected.AddEdge(undirected.GetVertex(1), undirected.GetVertex(2));
    EXPECT_TRUE(undirected.HasEdge(undirected.GetVertex(2), undirected.GetVertex(1)));
    EXPECT_EQ(undirected.GetEdge(1)->GetSource()->GetIndex(), 1u);
    EXPECT_EQ(undirected.GetEdge(2)->GetSource()->GetIndex(), 2u);
    // Naming the edge from either end removes both halves, so the opposite direction is gone as
    // well.
    undirected.RemoveEdge(undirected.GetVertex(2), undirected.GetVertex(1));
    EXPECT_FALSE(undirected.HasEdge(undirected.GetVertex(1), undirected.GetVertex(2)));

    // A vertex of another graph is refused.
    EXPECT_THROW(single.AddEdge(a, undirected.GetVertex(1)), trv::AQVBadParameterException);
    // As with null, only the change throws; the question just answers false.
    EXPECT_FALSE(single.HasEdge(a, undirected.GetVertex(1)));
}

TEST(AdjacencyListGraph, DirectionChanges)
{
    AAdjacencyListGraph graph = MakeGraph(3, {{1, 2}, {2, 3}, {3, 2}});
    // Set before the direction changes, so that the mirrored edge has something to copy.
    graph.GetEdge(1)->SetData(std::string("one-two"));
    // With false, edges that already have a counterpart are accepted and left alone. With true, as
    // at the end of this test, such a pair is an error.
    graph.MakeUndirected(false);
    EXPECT_FALSE(graph.IsDirected());
    // Only 1-2 lacked its edge back; the new edge carries a copy of the data.
    EXPECT_TRUE(graph.HasEdge(graph.GetVertex(2), graph.GetVertex(1)));
    EXPECT_EQ(std::any_cast<std::string>(graph.GetEdgeBetween(graph.GetVertex(2), graph.GetVertex(1))->GetData()),
              "one-two");
    // Vertex 2 leads to 3 as before and now to 1. A third edge here would mean that the existing
    // pair between 2 and 3 had been mirrored again.
    EXPECT_EQ(graph.GetVertex(2)->GetOutEdges().size(), 2u);
    EXPECT_TRUE(graph.MakeDirected() == false);

    AAdjacencyListGraph chain = MakeGraph(3, {{1, 2}, {2, 3}});
    // Reversing swaps the ends in place: edge 2 ran from 2 to 3 and now runs from 3 to 2 under the
    // same index.
    chain.Reverse();
    EXPECT_TRUE(chain.HasEdge(chain.GetVertex(2), chain.GetVertex(1)));
    EXPECT_FALSE(chain.HasEdge(chain.GetVertex(1), chain.GetVertex(2)));
    EXPECT_EQ(chain.GetEdgeBetween(chain.GetVertex(3), chain.GetVertex(2))->GetIndex(), 2u);
    EXPECT_EQ(IndicesOf(chain.TopologicalSort()), (Indices{3, 2, 1}));

    // Asking for an edge back of every edge fails as a whole where one exists.
    AAdjacencyListGraph pair = MakeGraph(2, {{1, 2}, {2, 1}});
    EXPECT_THROW(pair.MakeUndirected(true), trv::AQVBadParameterException);
    // The graph is still directed and vertex 1 still has one outgoing edge, so the failed call
    // left nothing half done.
    EXPECT_TRUE(pair.IsDirected());
    EXPECT_EQ(pair.GetVertex(1)->GetOutEdges().size(), 1u);
}

TEST(AdjacencyListGraph, CopiesKeepIndicesAndData)
{
    AAdjacencyListGraph graph = MakeGraph(3, {{1, 2}, {2, 3}});
    graph.RemoveVertex(graph.GetVertex(1));  // indices now 2, 3; edge 2
    graph.GetVertex(2)->SetData(7);
    graph.GetEdge(2)->SetData(8);

    // Vertices and edges are new objects that refer to each other and to the copy, not to the
    // source, while their indices stay the same.
    AAdjacencyListGraph deep(graph);
    EXPECT_EQ(IndicesOf(deep.GetVertices()), (Indices{2, 3}));
    EXPECT_EQ(std::any_cast<int>(deep.GetVertex(2)->GetData()), 7);
    EXPECT_EQ(std::any_cast<int>(deep.GetEdge(2)->GetData()), 8);
    EXPECT_EQ(deep.GetEdge(2)->GetSource(), deep.GetVertex(2));
    EXPECT_EQ(deep.GetVertex(2)->GetGraph(), &deep);
    EXPECT_TRUE(deep.HasEdge(deep.GetVertex(2), deep.GetVertex(3)));
    // The copy has two vertices, yet the next index is 4: the counter is copied too and not worked
    // out from the number of vertices.
    EXPECT_EQ(deep.AddVertex()->GetIndex(), 4u);

    // Starts undirected, as a multigraph and without vertices, so the assignment has to replace
    // the kind of the graph along with its contents.
    AAdjacencyListGraph assigned(0, false, true);
    assigned = graph;
    EXPECT_TRUE(assigned.IsDirected());
    EXPECT_EQ(assigned.GetVertex(3)->GetGraph(), &assigned);
    // Goes from vertex 2 over its outgoing edge to vertex 3 and back through the incoming set.
    // Both sets and the lookup by index must name the same edge object.
    EXPECT_EQ(*(*assigned.GetVertex(2)->GetOutEdges().begin())->GetTarget()->GetInEdges().begin(), assigned.GetEdge(2));

    AAdjacencyListGraph const& asGraph = graph;
    // The cast to the base class selects the constructor that takes any AGraph instead of the copy
    // constructor. That one carries over the data of the vertices but not of the edges.
    AAdjacencyListGraph plain(static_cast<AGraph const&>(asGraph));
    EXPECT_EQ(std::any_cast<int>(plain.GetVertex(2)->GetData()), 7);
    EXPECT_FALSE(plain.GetEdge(2)->GetData().has_value());  // edge data is not copied
}

// One graph with the results expected from all three searches. The edges are listed in the order
// they are added, and the order of trees and components counts as well.
struct SearchCase {
    char const* name;
    int vertices;
    Edges edges;
    Indices topological;  // empty: only check that edges are respected
    Forest forest;
    Forest components;
};

class GraphSearchTable : public ::testing::TestWithParam<SearchCase> {};

TEST_P(GraphSearchTable, OrdersForestAndComponents)
{
    SearchCase const& c = GetParam();
    AAdjacencyListGraph graph = MakeGraph(c.vertices, c.edges);

    Indices const order = IndicesOf(graph.TopologicalSort());
    // Sorting also works on graphs with cycles, where no order can respect all edges, and it still
    // has to name each vertex once.
    EXPECT_EQ(order.size(), static_cast<std::size_t>(c.vertices));
    if (!c.topological.empty()) {
        EXPECT_EQ(order, c.topological);
    }
    EXPECT_EQ(IndicesOf(graph.DepthFirstForest()), c.forest);

    Forest const components = IndicesOf(graph.StronglyConnectedComponents());
    // Order inside a component follows the search; compare as sets.
    ASSERT_EQ(components.size(), c.components.size());
    // The components themselves come in a fixed order: where an edge joins two of them, the one it
    // leaves comes first, as {1, 2, 3} before {4, 5} in the last case.
    for (std::size_t i = 0; i < components.size(); ++i) {
        EXPECT_EQ(std::set<std::uint64_t>(components[i].begin(), components[i].end()),
                  std::set<std::uint64_t>(c.components[i].begin(), c.components[i].end()))
            << "component " << i;
    }
    // The searches leave no search data behind.
    for (AGraphVertex* vertex : graph.GetVertices()) {
        EXPECT_FALSE(vertex->GetSearchData().has_value());
    }
}

// Roots are tried by rising index, and the sort lists vertices by falling finish time. Without
// edges 1, 2, 3 finish in that order, which gives 3, 2, 1. With the single edge from 3 to 1,
// vertex 1 is already finished when 3 is searched, so the forest has three separate trees, yet 3
// still comes before 1.
INSTANTIATE_TEST_SUITE_P(
    Graphs, GraphSearchTable,
    ::testing::Values(
        SearchCase{"chain", 3, {{1, 2}, {2, 3}}, {1, 2, 3}, {{1, 2, 3}}, {{1}, {2}, {3}}},
        SearchCase{"unconnected", 3, {}, {3, 2, 1}, {{1}, {2}, {3}}, {{3}, {2}, {1}}},
        SearchCase{"chain and isolated", 4, {{1, 2}, {2, 3}}, {4, 1, 2, 3}, {{1, 2, 3}, {4}}, {{4}, {1}, {2}, {3}}},
        SearchCase{"two-cycle then tail", 3, {{1, 2}, {2, 1}, {2, 3}}, {1, 2, 3}, {{1, 2, 3}}, {{1, 2}, {3}}},
        SearchCase{"self-loop", 2, {{1, 1}, {1, 2}}, {1, 2}, {{1, 2}}, {{1}, {2}}},
        SearchCase{"edge into earlier root", 3, {{3, 1}}, {3, 2, 1}, {{1}, {2}, {3}}, {{3}, {2}, {1}}},
        SearchCase{"two cycles joined",
                   5,
                   {{1, 2}, {2, 3}, {3, 1}, {3, 4}, {4, 5}, {5, 4}},
                   {},
                   {{1, 2, 3, 4, 5}},
                   {{1, 2, 3}, {4, 5}}}),
    [](auto const& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so
        // "self-loop" becomes "self_loop". Two cases whose names differ only in other characters
        // would clash.
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

TEST(GraphSearch, TopologicalOrderOfAcyclicGraphRespectsEveryEdge)
{
    // Vertices 5 and 6 both have no incoming edge, so several orders are valid. The check accepts
    // any of them instead of fixing one.
    AAdjacencyListGraph graph = MakeGraph(6, {{6, 1}, {5, 1}, {5, 2}, {2, 3}, {3, 4}, {6, 3}});
    EXPECT_TRUE(RespectsEdges(graph, IndicesOf(graph.TopologicalSort())));
}

TEST(GraphSearch, ComponentsOfUndirectedGraphAreConnectedParts)
{
    // An undirected edge can be walked both ways, so its two ends reach each other and form one
    // component. Here the order inside the component is compared too.
    AAdjacencyListGraph graph = MakeGraph(4, {{1, 3}}, false);
    EXPECT_EQ(IndicesOf(graph.StronglyConnectedComponents()), (Forest{{1, 3}, {2}, {4}}));
}

TEST(GraphSearch, DepthFirstSearchRecordsTimesAndStopsOnRootAnswer)
{
    AAdjacencyListGraph graph = MakeGraph(3, {{1, 2}});
    // No roots given means that all vertices are tried in turn, and no callbacks means that
    // nothing is held back. Unlike the searches in the table above, this call leaves its records
    // on the vertices to be read.
    trv::DepthFirstSearch(graph, nullptr, nullptr, nullptr);
    struct Expected {
        std::uint64_t vertex;
        std::int64_t discovery, finish;
        std::uint64_t parent;  // 0 for a root
    };
    // One clock ticks for each discovery and each finish: 1 is found at 0, 2 at 1, 2 is done at 2,
    // 1 at 3, then 3 is found at 4 and done at 5.
    for (Expected e : {Expected{1, 0, 3, 0}, Expected{2, 1, 2, 1}, Expected{3, 4, 5, 0}}) {
        trv::DFSVertexData const* record = trv::GetDFSVertexData(graph.GetVertex(e.vertex));
        ASSERT_NE(record, nullptr);
        // State 0 means not reached, 1 discovered but not finished, and 2 finished.
        EXPECT_EQ(record->state, 2);
        EXPECT_EQ(record->discoveryTime, e.discovery) << e.vertex;
        EXPECT_EQ(record->finishTime, e.finish) << e.vertex;
        // Zero can stand for a missing parent because vertex indices start at 1.
        EXPECT_EQ(record->parent ? record->parent->GetIndex() : 0u, e.parent) << e.vertex;
    }

    // A root whose discovery answers false ends the search; a nested vertex
    // that answers false is only not explored.
    AAdjacencyListGraph chain = MakeGraph(5, {{1, 2}, {2, 3}});
    std::vector<std::uint64_t> seen;
    trv::DepthFirstSearch(
        chain, nullptr,
        [&seen](AGraphVertex* v) {
            seen.push_back(v->GetIndex());
            return v->GetIndex() != 2 && v->GetIndex() != 4;
        },
        nullptr);
    // Vertex 2 is reached from 1 and answers false, so its edge to 3 is not followed. Vertex 3 is
    // then met as a root, and root 4 answers false, which ends the whole search before 5 is looked
    // at.
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 2, 3, 4}));
    // Discovered but not explored, so it never reaches state 2.
    EXPECT_EQ(trv::GetDFSVertexData(chain.GetVertex(2))->state, 1);
    EXPECT_EQ(trv::GetDFSVertexData(chain.GetVertex(3))->parent, nullptr);  // a root of its own
    EXPECT_EQ(trv::GetDFSVertexData(chain.GetVertex(5))->state, 0);

    // A bad root is reported as an internal failure.
    std::vector<AGraphVertex*> bad{nullptr};
    EXPECT_THROW(trv::DepthFirstSearch(chain, &bad, nullptr, nullptr), trv::AQVInternalException);
}

TEST(GraphSearch, LongChainDoesNotExhaustTheStack)
{
    // The search goes as deep as the chain is long. One call frame for each of the 200000 vertices
    // would overflow a usual thread stack, so the search has to keep its own list of open
    // vertices.
    int const n = 200000;
    AAdjacencyListGraph graph(n, true, false);
    for (int i = 1; i < n; ++i) {
        graph.AddEdge(graph.GetVertex(i), graph.GetVertex(i + 1));
    }
    Indices const order = IndicesOf(graph.TopologicalSort());
    // Only the ends are checked; a chain has just one valid order, so 1 must be first and n last.
    EXPECT_EQ(order.front(), 1u);
    EXPECT_EQ(order.back(), static_cast<std::uint64_t>(n));
}

TEST(GraphPrint, WritesHeaderAndOneLinePerVertex)
{
    AAdjacencyListGraph empty(0, true, false);
    std::ostringstream out;
    empty.Print(out);
    // Without vertices only the header is written, with its line end.
    EXPECT_EQ(out.str(), "Graph: directed, single graph\n");

    AAdjacencyListGraph graph = MakeGraph(2, {{1, 2}}, false, true);
    // Printing tells only whether a vertex holds data, so the value 1 itself does not show up in
    // the text.
    graph.GetVertex(2)->SetData(1);
    std::ostringstream text;
    graph.Print(text);
    std::ostringstream expected;
    // The addresses are those of the vertices in this very graph, so the text has to be built at
    // run time. After the colon come the indices of the neighbours; the undirected edge shows up
    // on both lines.
    expected << "Graph: undirected, multigraph\n"
             << "\tVertex 1 (" << static_cast<void const*>(graph.GetVertex(1)) << "): 2 (empty)\n"
             << "\tVertex 2 (" << static_cast<void const*>(graph.GetVertex(2)) << "): 1 (not empty)\n";
    EXPECT_EQ(text.str(), expected.str());
}

TEST(FilterGraph, IncludesTheEdgesAmongItsVertices)
{
    AAdjacencyListGraph graph = MakeGraph(3, {{1, 2}, {2, 3}});
    // Both edges touch vertex 2, which is left out, so the view starts with two vertices and no
    // edges. An edge belongs to the view only while both its ends do.
    AFilterGraph view(&graph, {graph.GetVertex(1), graph.GetVertex(3)});
    EXPECT_EQ(view.GetVertexCount(), 2u);
    EXPECT_TRUE(view.GetVertex(1)->GetOutEdges().empty());
    EXPECT_THROW(view.GetVertex(2), trv::AQVNotFoundException);
    EXPECT_THROW(view.GetEdge(1), trv::AQVNotFoundException);

    // Takes a vertex of the underlying graph and answers the one the view made for it, with the
    // same index. Edges 1 and 2 now have both ends in the view and appear by themselves.
    AGraphVertex* two = view.IncludeVertex(graph.GetVertex(2));
    EXPECT_EQ(two->GetIndex(), 2u);
    EXPECT_EQ(two->GetGraph(), &view);
    EXPECT_EQ(view.GetEdge(1)->GetIndex(), 1u);
    EXPECT_EQ(view.GetEdgeBetween(two, view.GetVertex(3))->GetIndex(), 2u);
    EXPECT_TRUE(view.HasEdge(view.GetVertex(1), two));
    EXPECT_FALSE(view.HasEdge(graph.GetVertex(1), graph.GetVertex(2)));  // not the view's vertices
    EXPECT_EQ(IndicesOf(view.TopologicalSort()), (Indices{1, 2, 3}));

    // Excluding narrows the view and leaves the underlying graph as it was, unlike RemoveVertex,
    // which deletes from both.
    view.ExcludeVertex(two);
    EXPECT_EQ(view.GetVertexCount(), 2u);
    EXPECT_EQ(graph.GetVertexCount(), 3u);
    EXPECT_TRUE(graph.HasEdge(graph.GetVertex(1), graph.GetVertex(2)));
    EXPECT_TRUE(view.GetVertex(3)->GetInEdges().empty());

    EXPECT_THROW(view.IncludeVertex(nullptr), trv::AQVBadParameterException);
    AAdjacencyListGraph other(1, true, false);
    EXPECT_THROW(view.IncludeVertex(other.GetVertex(1)), trv::AQVBadParameterException);
    // Mind whose vertex is meant: including takes one of the underlying graph, excluding takes one
    // of the view. A vertex of the other side is refused.
    EXPECT_THROW(view.ExcludeVertex(graph.GetVertex(1)), trv::AQVBadParameterException);
    EXPECT_THROW(AFilterGraph(nullptr), trv::AQVBadParameterException);
}

TEST(FilterGraph, ChangesThroughTheViewReachTheUnderlyingGraph)
{
    AAdjacencyListGraph graph = MakeGraph(3, {{1, 2}, {2, 3}});
    AFilterGraph view(&graph, graph.GetVertices());

    // User data is shared; search data is the view's own.
    view.GetVertex(1)->SetData(5);
    EXPECT_EQ(std::any_cast<int>(graph.GetVertex(1)->GetData()), 5);
    graph.GetVertex(2)->SetData(6);
    EXPECT_EQ(std::any_cast<int>(view.GetVertex(2)->GetData()), 6);
    // The search writes its records on the view's vertices only, so searching a view does not
    // disturb a search of the graph below.
    trv::DepthFirstSearch(view, nullptr, nullptr, nullptr);
    EXPECT_NE(trv::GetDFSVertexData(view.GetVertex(1)), nullptr);
    EXPECT_EQ(trv::GetDFSVertexData(graph.GetVertex(1)), nullptr);

    // The vertex is created in the underlying graph, whose counter gives it index 4, and it is
    // part of the view at once.
    AGraphVertex* four = view.AddVertex();
    EXPECT_EQ(four->GetIndex(), 4u);
    view.AddEdge(view.GetVertex(3), four);
    EXPECT_TRUE(graph.HasEdge(graph.GetVertex(3), graph.GetVertex(4)));
    // The underlying graph is a single graph, and its rule against parallel edges holds through
    // the view too.
    EXPECT_THROW(view.AddEdge(view.GetVertex(3), four), trv::AQVBadParameterException);
    view.RemoveEdge(view.GetVertex(1), view.GetVertex(2));
    EXPECT_FALSE(graph.HasEdge(graph.GetVertex(1), graph.GetVertex(2)));
    EXPECT_THROW(view.RemoveEdge(view.GetVertex(1), view.GetVertex(2)), trv::AQVBadParameterException);

    view.RemoveVertex(view.GetVertex(2));
    // Four vertices minus one: here the vertex is really gone from the underlying graph.
    EXPECT_EQ(graph.GetVertexCount(), 3u);
    EXPECT_THROW(graph.GetVertex(2), trv::AQVNotFoundException);

    // The edge from 3 to 4 is the only one left at this point. The reversal happens below, and the
    // view's own edge has to turn with it, which its source confirms.
    view.Reverse();
    EXPECT_TRUE(graph.HasEdge(graph.GetVertex(4), graph.GetVertex(3)));
    EXPECT_EQ(view.GetEdgeBetween(view.GetVertex(4), view.GetVertex(3))->GetSource(), view.GetVertex(4));

    view.MakeUndirected(false);
    EXPECT_FALSE(graph.IsDirected());
    // The mirror from 3 to 4 was made in the underlying graph; if the view had not picked it up,
    // this lookup would throw.
    EXPECT_NO_THROW(view.GetEdgeBetween(view.GetVertex(3), view.GetVertex(4)));
}

TEST(FilterGraph, ComponentsOfAView)
{
    // 1 <-> 2 -> 3 <-> 4; without 2 the view holds the cycle 3-4 and vertex 1.
    AAdjacencyListGraph graph = MakeGraph(4, {{1, 2}, {2, 1}, {2, 3}, {3, 4}, {4, 3}});
    AFilterGraph view(&graph, {graph.GetVertex(1), graph.GetVertex(3), graph.GetVertex(4)});
    Forest components = IndicesOf(view.StronglyConnectedComponents());
    for (auto& component : components) {
        std::sort(component.begin(), component.end());
    }
    // The two components are not joined in the view, so neither their order nor the order inside
    // them matters; both levels are sorted before comparing.
    std::sort(components.begin(), components.end());
    EXPECT_EQ(components, (Forest{{1}, {3, 4}}));
    // The result must consist of the view's own vertices. Vertices of the underlying graph would
    // have the right indices but be refused by the view's methods.
    for (auto const& component : view.StronglyConnectedComponents()) {
        for (AGraphVertex* vertex : component) {
            EXPECT_EQ(vertex->GetGraph(), &view);
        }
    }
}
